#pragma once
// A small studio folder for the scripts: pictures, a video, subfolders and a text file, with
// modification times one minute apart (newest first: the order of `items`), one file tagged.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <utime.h>

#include "Launch.h"
#include "files/Tags.h"
#include "platform/Fs.h"

struct Studio : Home {
  // The gallery's items, newest first.
  QStringList items = {"vq-a.jpg", "vq-b.jpg", "clip.mp4", "d 10.png", "d 2.png", "c.png", "notes.txt"};

  Studio() {
    QDir().mkpath(fx + "/sub/inner");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < items.size(); ++i) {
      const QString path = fx + '/' + items[i];
      if (path.endsWith(".txt")) {
        QFile notes(path);
        if (notes.open(QIODevice::WriteOnly)) notes.write("notes\n");
      } else if (path.endsWith(".mp4")) {
        QProcess::execute("/usr/bin/ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                              "testsrc=duration=2:size=64x48:rate=10", "-pix_fmt", "yuv420p", path});
      } else {
        QImage picture(60 + 10 * i, 40, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv(40 * i, 200, 200));
        picture.save(path);
      }
      stamp(path, now.addSecs(-60 * (i + 1)));
    }
    Tags::write({"Red"}, fx + "/c.png");
    // Tag searches look in the desktop's own folders.
    QFile::copy(fx + "/c.png", home + "/Desktop/tagged.png");
    Tags::write({"Red"}, home + "/Desktop/tagged.png");
  }

  static void stamp(const QString& path, const QDateTime& when) {
    utimbuf times{when.toSecsSinceEpoch(), when.toSecsSinceEpoch()};
    ::utime(Fs::encodeName(path).constData(), &times);
  }
  QString at(const QString& name) const { return fx + '/' + name; }
};
