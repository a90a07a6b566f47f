/*
 * Makes pictures and documents in a temporary folder, runs Convert::pdf on them and reopens the
 * result with Poppler to check page order, size, text and embedded images. Inputs come from
 * Fixture, go in as items in page order, and the returned local path leads to a PDF that a helper
 * reads back into plain values. Failures take another way out: the conversion throws
 * FileActions::Problem, and a second helper turns that into its text so it compares like any other
 * string. Comparing the folder and the number of scratch folders before and after a call shows
 * what the conversion leaves behind.
 */
#include <poppler.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Fixtures.h"
#include "actions/Convert.h"
#include "actions/FileActions.h"

namespace {

// Sizes are in PDF points, 72 to the inch, so a picture at 72 dpi has as many points as pixels.
struct Page {
  double width = 0, height = 0;
  QString text;
  int images = 0;
};

// Poppler takes a URI here, and g_filename_to_uri gives null for a relative path, so the path must
// be absolute. A file that does not open records a test failure and gives an empty list; callers
// assert the size before they index.
std::vector<Page> pages(const QString& path) {
  std::vector<Page> out;
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(QFile::encodeName(path).constData(), nullptr, nullptr);
  PopplerDocument* doc = poppler_document_new_from_file(uri, nullptr, &error);
  g_free(uri);
  if (!doc) {
    ADD_FAILURE() << "not a PDF: " << path.toStdString() << ": " << (error ? error->message : "");
    if (error) g_error_free(error);
    return out;
  }
  for (int i = 0; i < poppler_document_get_n_pages(doc); ++i) {
    PopplerPage* page = poppler_document_get_page(doc, i);
    Page p;
    poppler_page_get_size(page, &p.width, &p.height);
    gchar* text = poppler_page_get_text(page);
    p.text = QString::fromUtf8(text).trimmed();
    g_free(text);
    GList* images = poppler_page_get_image_mapping(page);
    // The mapping lists the images drawn on the page, so 0 tells that a document page was not
    // turned into a picture.
    p.images = int(g_list_length(images));
    poppler_page_free_image_mapping(images);
    g_object_unref(page);
    out.push_back(p);
  }
  g_object_unref(doc);
  return out;
}

// Gives the text of the problem, or an empty string when the conversion went through, so matching
// a message also proves that it threw. Other exceptions pass on to the test framework.
QString problem(const std::vector<Item>& items) {
  try {
    Convert::pdf(items);
  } catch (const FileActions::Problem& p) {
    return p.text;
  }
  return {};
}

QByteArray bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// Picture pages are sized from the resolution (below 36 dpi or absent counts as 72); document
// pages keep their size and stay vector pages.
TEST(ConvertPdf, PicturesAndDocumentPagesInOrder) {
  QTemporaryDir dir;
  Fixture::picture(dir.filePath("a.jpg"), Fixture::Shape::of(600, 400).at(300).fromCamera());
  Fixture::pdf(dir.filePath("doc.pdf"), {{200, 100}});
  Fixture::picture(dir.filePath("b.png"), Fixture::Shape::of(600, 400).withAlpha());
  Fixture::picture(dir.filePath("c.tif"), Fixture::Shape::of(300, 200).at(20));
  const std::vector<Item> items{Fixture::item(dir.filePath("a.jpg")), Fixture::item(dir.filePath("doc.pdf")),
                                Fixture::item(dir.filePath("b.png")), Fixture::item(dir.filePath("c.tif"))};
  const int before = Fixture::scratchFolders();
  const QString made = Convert::pdf(items).toLocalFile();
  // With several items the name is the first one's base name plus the number of the others: four
  // items give "a and 3 more".
  EXPECT_EQ(made, dir.filePath("a and 3 more.pdf"));
  EXPECT_EQ(Fixture::scratchFolders(), before);
  const auto got = pages(made);
  ASSERT_EQ(got.size(), 4u);
  // At 300 dpi, 600 × 400 pixels become 600 / 300 × 72 = 144 by 400 / 300 × 72 = 96 points. The
  // TIFF's 20 dpi would give 1080 × 720, but it is below 36 and so counts as 72, which leaves 300
  // × 200.
  const std::pair<double, double> sizes[] = {{144, 96}, {200, 100}, {600, 400}, {300, 200}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(got[i].width, sizes[i].first, 0.01) << "page " << i + 1;
    EXPECT_NEAR(got[i].height, sizes[i].second, 0.01) << "page " << i + 1;
  }
  EXPECT_EQ(got[1].text, "Page 1");  // still text, not a picture of it
  EXPECT_EQ(got[1].images, 0);
  EXPECT_EQ(got[0].images, 1);
  EXPECT_EQ(got[2].images, 1);

  // The JPEG goes in as it is, but without its camera, place and author data.
  const QByteArray pdf = bytes(made);
  // DCTDecode is the PDF filter for JPEG data. Finding it also shows that the file was read, since
  // an empty array would pass the two checks for absence that follow.
  EXPECT_TRUE(pdf.contains("/DCTDecode"));
  EXPECT_FALSE(pdf.contains("Canon"));
  EXPECT_FALSE(pdf.contains("Secret"));
}

TEST(ConvertPdf, EveryPageOfDocumentsAndIllustratorFiles) {
  QTemporaryDir dir;
  Fixture::pdf(dir.filePath("three.pdf"), {{300, 200}, {100, 400}, {50, 50}});
  Fixture::picture(dir.filePath("photo.jpg"), Fixture::Shape::of(72, 36));
  Fixture::pdf(dir.filePath("art.ai"), {{120, 80}, {80, 120}});
  const auto mixed = pages(
      Convert::pdf({Fixture::item(dir.filePath("three.pdf")), Fixture::item(dir.filePath("photo.jpg"))}).toLocalFile());
  // Three document pages and one picture make four. The document takes indexes 0 to 2 and the
  // photo index 3, which the text and size checks rely on.
  ASSERT_EQ(mixed.size(), 4u);
  EXPECT_EQ(mixed[0].text, "Page 1");
  EXPECT_EQ(mixed[2].text, "Page 3");
  EXPECT_NEAR(mixed[1].height, 400, 0.01);
  EXPECT_NEAR(mixed[3].width, 72, 0.01);
  // A page turned a quarter keeps its shown size: 200 × 100 turned is 100 × 200.
  QFile turned(dir.filePath("turned.pdf"));
  ASSERT_TRUE(turned.open(QIODevice::WriteOnly));
  // The file has no cross-reference table, so whatever opens it has to find the objects by
  // scanning.
  turned.write("%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
               "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
               "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Rotate 90 >> endobj\n"
               "trailer << /Root 1 0 R >>\n%%EOF\n");
  turned.close();
  const auto upright = pages(Convert::pdf({Fixture::item(turned.fileName())}).toLocalFile());
  ASSERT_EQ(upright.size(), 1u);
  // Poppler reports the size with /Rotate already applied, so this holds whether the turn is kept
  // as an entry or drawn into the page.
  EXPECT_NEAR(upright[0].width, 100, 0.01);
  EXPECT_NEAR(upright[0].height, 200, 0.01);

  const QString art = Convert::pdf({Fixture::item(dir.filePath("art.ai"))}).toLocalFile();
  // A single item gives its own base name, without a count.
  EXPECT_EQ(art, dir.filePath("art.pdf"));
  const auto artPages = pages(art);
  ASSERT_EQ(artPages.size(), 2u);
  EXPECT_EQ(artPages[1].text, "Page 2");
}

TEST(ConvertPdf, FreeNamesAndFailures) {
  QTemporaryDir dir;
  Fixture::picture(dir.filePath("Cover.jpg"), Fixture::Shape::of(40, 30));
  QFile taken(dir.filePath("Cover.pdf"));
  ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
  taken.write("mine");
  taken.close();
  // The wanted name is taken, so a number is added, and the file already there keeps its content.
  EXPECT_EQ(Convert::pdf({Fixture::item(dir.filePath("Cover.jpg"))}).toLocalFile(), dir.filePath("Cover 2.pdf"));
  EXPECT_EQ(bytes(dir.filePath("Cover.pdf")), "mine");

  EXPECT_EQ(problem({}), "Nothing to put in a PDF.");
  QFile bad(dir.filePath("bad.png"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("not a picture");
  bad.close();
  // Taken after "Cover 2.pdf" and bad.png exist, so the comparison covers the failing call alone.
  const QStringList before = QDir(dir.path()).entryList(QDir::Files);
  const int scratch = Fixture::scratchFolders();
  // The unreadable picture sits between two good ones: it fails the whole call instead of being
  // left out, and no partial PDF stays in the folder.
  EXPECT_EQ(problem({Fixture::item(dir.filePath("Cover.jpg")), Fixture::item(dir.filePath("bad.png")),
                     Fixture::item(dir.filePath("Cover.jpg"))}),
            "The system cannot read this picture.");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), before);
  EXPECT_EQ(Fixture::scratchFolders(), scratch);
}
