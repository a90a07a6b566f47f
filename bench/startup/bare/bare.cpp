// The peer of the start-up benchmark: a Qt Widgets program and nothing else, showing one empty
// window and saying so on its first paint.
#include <QApplication>
#include <QWidget>

#include <cstdio>

namespace {

class Bare : public QWidget {
protected:
  void paintEvent(QPaintEvent*) override {
    if (done_) return;
    done_ = true;
    std::fprintf(stderr, "TIMING first window shown\n");
    std::fflush(stderr);
  }

private:
  bool done_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  Bare window;
  window.resize(1200, 800);
  window.show();
  return app.exec();
}
