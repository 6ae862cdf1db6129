/*
 * Runs the two folder deleters against a real temporary tree with nested folders, a hidden file
 * and symbolic links, and checks what is gone and what survives. The fixture builds two sibling
 * folders for each test: root, which is to be deleted, and outside, which links in root point to.
 * A test calls a deleter on root or on something in or near it, then looks at the disk.
 * QTemporaryDir removes both trees afterwards.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <unistd.h>

#include "core/Exceptions.h"
#include "core/HalvCore.h"

namespace {
// A failed ASSERT_TRUE leaves only this helper: the failure is recorded, but the caller carries
// on.
void writeFile(const QString& path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("x");
}

class DeleteFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp.isValid());
    root = temp.filePath(QStringLiteral("cache"));
    outside = temp.filePath(QStringLiteral("outside"));
    // mkpath makes the missing parents too, so this one call creates root, sub and deeper.
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/sub/deeper")));
    ASSERT_TRUE(QDir().mkpath(outside + QStringLiteral("/kept")));
    writeFile(root + QStringLiteral("/a.cached.json"));
    writeFile(root + QStringLiteral("/.hidden"));
    writeFile(root + QStringLiteral("/sub/b.cached.json"));
    writeFile(root + QStringLiteral("/sub/deeper/c"));
    writeFile(outside + QStringLiteral("/precious"));
    writeFile(outside + QStringLiteral("/kept/also"));
    // Links inside the folder: to a folder outside, to a file outside, and dangling.
    ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("/linkToFolder")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/precious"), root + QStringLiteral("/sub/linkToFile")));
    // QFileInfo::exists() is false for a link without a target, so a deleter that relied on it
    // would leave this entry behind and could not remove root.
    ASSERT_TRUE(QFile::link(temp.filePath(QStringLiteral("nothing")), root + QStringLiteral("/dangling")));
  }

  // Had a deleter gone through linkToFolder, both of these files would be missing.
  void expectOutsideUntouched() {
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/precious")));
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/kept/also")));
  }

  QTemporaryDir temp;
  QString root, outside;
};

TEST_F(DeleteFolderTest, ContentsGoTheFolderStays) {
  HalvCore::DeleteFolderContents(root);
  QFileInfo info(root);
  EXPECT_TRUE(info.isDir());
  // Qt lists dangling links only with QDir::System and dot files only with QDir::Hidden; without
  // these flags, leftovers of either kind would go unnoticed.
  EXPECT_TRUE(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                   QDir::NoDotAndDotDot).isEmpty());
  expectOutsideUntouched();
}

TEST_F(DeleteFolderTest, LinksAreRemovedNeverFollowed) {
  HalvCore::deleteFolderItem(root);
  EXPECT_FALSE(QFileInfo(root).exists());
  EXPECT_FALSE(QFileInfo(root).isSymLink());
  expectOutsideUntouched();
}

TEST_F(DeleteFolderTest, ALinkGivenDirectlyIsRemovedAsALink) {
  HalvCore::deleteFolderItem(root + QStringLiteral("/linkToFolder"));
  // exists() would look through the link at its target, so isSymLink() is used to ask about the
  // link entry itself.
  EXPECT_FALSE(QFileInfo(root + QStringLiteral("/linkToFolder")).isSymLink());
  expectOutsideUntouched();
}

// A null path and a path to nothing are both accepted without an exception, unlike in
// DeleteFolderContents.
TEST_F(DeleteFolderTest, AbsentOrMissingItemDoesNothing) {
  HalvCore::deleteFolderItem(QString());
  HalvCore::deleteFolderItem(temp.filePath(QStringLiteral("no such thing")));
  EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/a.cached.json")));
}

// A null path raises its own exception type; a missing item, a plain file and a link share the
// other. The file checked last shows that nothing in root was removed before the throw.
TEST_F(DeleteFolderTest, ContentsOfSomethingElseRaiseBeforeDeletingAnything) {
  EXPECT_THROW(HalvCore::DeleteFolderContents(QString()), NilObjectException);
  EXPECT_THROW(HalvCore::DeleteFolderContents(temp.filePath(QStringLiteral("missing"))),
               TypeMismatchException);
  EXPECT_THROW(HalvCore::DeleteFolderContents(root + QStringLiteral("/a.cached.json")),
               TypeMismatchException);
  // A link to a folder is not the folder: what it points at is left alone.
  EXPECT_THROW(HalvCore::DeleteFolderContents(root + QStringLiteral("/linkToFolder")),
               TypeMismatchException);
  expectOutsideUntouched();
  EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/a.cached.json")));
}

TEST_F(DeleteFolderTest, AnEntryThatCannotBeDeletedStaysAndTheWalkGoesOn) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  const QString locked = root + QStringLiteral("/sub/deeper");
  // Removing an entry needs write permission on its folder. With read and execute only, deeper can
  // still be listed, but c cannot be unlinked, so c stays while files in the other folders go.
  ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
  HalvCore::DeleteFolderContents(root);
  EXPECT_TRUE(QFileInfo::exists(locked + QStringLiteral("/c")));
  EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/a.cached.json")));
  EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/sub/b.cached.json")));
  // Write permission comes back so that QTemporaryDir can remove the tree.
  QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
}  // namespace
