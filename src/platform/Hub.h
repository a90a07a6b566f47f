#pragma once
// The process-wide notification hub. Posting works from any thread; observers are always
// called on the main thread, and connect with a context object so they go away with it.
#include <QObject>
#include <QString>

class Hub : public QObject {
  Q_OBJECT
public:
  static constexpr const char* colours = "RedaveRodazaColours";
  static constexpr const char* favourites = "RedaveRodazaFavourites";
  static constexpr const char* update = "RedaveRodazaUpdate";
  static constexpr const char* volumes = "RedaveRodazaVolumes";

  static Hub& shared();

  // Posts the notification `name` (one of the constants above, or any other name).
  static void post(const QString& name);

signals:
  void posted(const QString& name);
  void coloursChanged();
  void favouritesChanged();
  void updateChanged();
  void volumesChanged();

private:
  Hub();
  void deliver(const QString& name);
};
