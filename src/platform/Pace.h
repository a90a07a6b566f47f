#pragma once
// The pauses people notice (the search pause, the tile menu's hover delay, type-to-select, how
// long a toast stays, the watcher's gathering window, the late reload) are all measured through
// one scale, so that tests can run them quickly and assert what happens in what order.
namespace Pace {

// `ms` at the current scale; a pause never shrinks to nothing, so it still comes after the
// event that started it.
int ms(int ms);
// 1 in the program; tests set a smaller one before they start the timed objects.
void setScale(double scale);
double scale();

// Sets the scale for as long as it lives.
class Scaled {
public:
  explicit Scaled(double scale) : before_(Pace::scale()) { setScale(scale); }
  ~Scaled() { setScale(before_); }
  Scaled(const Scaled&) = delete;
  Scaled& operator=(const Scaled&) = delete;

private:
  double before_;
};

}  // namespace Pace
