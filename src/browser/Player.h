#pragma once
// A video player with sound for Quick Look. Qt Multimedia and the media framework under it
// are loaded only when Quick Look first plays a video, from a module beside the program, so
// they never weigh on starting. No module, or a file its backend cannot play: failed.
#include <QString>

#include <functional>
#include <memory>

class QWidget;

class Player {
public:
  enum class State { loading, playing, failed };

  virtual ~Player() = default;
  // The view the frames are painted in, a child of the parent the player was made for.
  virtual QWidget* widget() = 0;
  // Starts playing a file from its beginning, with sound.
  virtual void play(const QString& path) = 0;
  virtual void stop() = 0;
  virtual State state() const = 0;
  // Runs on the main thread whenever the state changes.
  std::function<void(State)> changed;

  // A player from the module, loaded on first use; none when there is no module.
  static std::unique_ptr<Player> make(QWidget* parent);
  // The module's entry point: "Player* zaruruzPlayer(QWidget* parent)".
  static constexpr const char* entry = "zaruruzPlayer";
  static constexpr const char* module = "zaruruz-player.so";
};
