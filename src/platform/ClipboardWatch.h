#pragma once
// What the system clipboard holds in files, kept up to date from the clipboard's change signal,
// so that asking (menu validation does, every time a menu opens) never waits for another
// program to answer a clipboard request.
#include <QObject>
#include <QStringList>

class ClipboardWatch : public QObject {
public:
  // The one watch; made on first use on the main thread, after the application object.
  static ClipboardWatch& shared();

  // The local files on the clipboard when it last changed.
  const QStringList& files() const { return files_; }

  // Puts the files on the clipboard (as a copy, in the formats file managers read), or a text.
  void putFiles(const QStringList& paths);
  void putText(const QString& text);

  // Reads the clipboard again now (the change signal does this by itself).
  void refresh();

private:
  ClipboardWatch();
  void changed();

  QStringList files_;
  bool pending_ = false;
};
