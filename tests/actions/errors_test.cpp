/*
 * Turns errors into the sentences a user reads and compares them word for word. The table goes
 * through plain, which words one exception, and line puts the item's name in front of the same
 * wording. Batches without items have to end without a result and without a complaint.
 */
#include <cerrno>
#include <cstring>

#include "Fixture.h"
#include "files/Tags.h"

using namespace FileActions;

TEST(Plain, WordsEachKindOfError) {
  struct Case {
    std::exception_ptr error;
    QString sentence;
  };
  // EPERM and EACCES share one sentence, and a code without its own wording, such as EXDEV, falls
  // back to the system's text. SystemError keeps the message it carries, whereas Tags::Error is
  // worded by its code. Other exceptions show their own text.
  const Case cases[] = {
      {std::make_exception_ptr(PosixError(EPERM)), "The system does not allow this app to change it."},
      {std::make_exception_ptr(PosixError(EACCES)), "The system does not allow this app to change it."},
      {std::make_exception_ptr(PosixError(ENOENT)), "It is no longer there."},
      {std::make_exception_ptr(PosixError(EEXIST)), "Something already has that name."},
      {std::make_exception_ptr(PosixError(ENOSPC)), "The disk is full."},
      {std::make_exception_ptr(PosixError(EROFS)), "The disk cannot be written to."},
      {std::make_exception_ptr(PosixError(EXDEV)), QString::fromLocal8Bit(std::strerror(EXDEV))},
      {std::make_exception_ptr(Problem("Nothing to compress.")), "Nothing to compress."},
      // The copy engine keeps its own wording, even with a full disk underneath.
      {std::make_exception_ptr(SystemError("a.jpg could not be copied because there is not enough space.", ENOSPC)),
       "a.jpg could not be copied because there is not enough space."},
      {std::make_exception_ptr(Tags::Error(EACCES, "Permission denied")),
       "The system does not allow this app to change it."},
      {std::make_exception_ptr(std::runtime_error("odd")), "odd"},
  };
  for (const Case& c : cases) EXPECT_EQ(plain(c.error), c.sentence);
}

TEST(Plain, ProblemLineNamesTheItem) {
  // The colon belongs to the file's name and must not be taken for the separator that follows it.
  EXPECT_EQ(line(QUrl::fromLocalFile("/x/y/a:b.jpg"), std::make_exception_ptr(PosixError(ENOENT))),
            "a:b.jpg: It is no longer there.");
  // A folder URL ends in "/": its last component is still the folder's name.
  EXPECT_EQ(line(QUrl::fromLocalFile("/x/Photos/"), std::make_exception_ptr(PosixError(ENOENT))),
            "Photos: It is no longer there.");
}

TEST(Plain, BatchesOfNothingDoNothing) {
  const QList<QUrl> none;
  for (const Outcome& o : {move(none, QUrl::fromLocalFile("/tmp")), copy(none, QUrl::fromLocalFile("/tmp")),
                           duplicate(none), bin(none), putBack({})}) {
    // An empty batch is not an error, so callers need no check of their own before they pass a
    // list on.
    EXPECT_TRUE(o.moved.empty());
    EXPECT_TRUE(o.created.isEmpty());
    EXPECT_TRUE(o.problems.isEmpty());
  }
}
