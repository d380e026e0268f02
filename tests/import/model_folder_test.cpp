// The model's folder tree: what a model may open and what it may not, whatever it names.

#include "import/model_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "support/scratch_dir.h"

namespace {

struct Case {
  const char* name;  // as the model names it, from its own folder
  int error;         // 0: opens
};

class ModelFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // outside/secret, model/a\b (a folder whose name holds a backslash) with the model and
    // its files, links out of and within the tree, a pipe and a folder.
    std::filesystem::create_directories("outside");
    write_file("outside/secret.png", "secret");
    std::filesystem::create_directories("model/a\\b/sub");
    write_file("model/a\\b/m.obj", "v 0 0 0\n");
    write_file("model/a\\b/Test.PNG", "texture");
    write_file("model/a\\b/sub/skin.png", "skin");
    symlink("../../outside/secret.png", "model/a\\b/out.png");
    symlink("sub/skin.png", "model/a\\b/in.png");
    mkfifo("model/a\\b/pipe.png", 0600);
    ASSERT_TRUE(model_folder_of(folder, "model/a\\b/m.obj"));
  }
  ModelFolder folder{};
  ScratchDir scratch;
};

TEST_F(ModelFolderTest, OpensOnlyRegularFilesInsideTheModelsTree) {
  const std::string secret = std::filesystem::absolute("outside/secret.png").string();
  const Case cases[] = {
      {"Test.PNG", 0},
      {"test.png", 0},
      {"TEST.png", 0},
      {"sub/skin.png", 0},
      {"sub\\skin.png", 0},
      {"SUB/Skin.PNG", 0},
      {"in.png", 0},
      {"./sub/../Test.PNG", EACCES},
      {"../../outside/secret.png", EACCES},
      {secret.c_str(), EACCES},
      {"out.png", EACCES},
      {"missing.png", ENOENT},
      {"pipe.png", EINVAL},
      {"sub", EISDIR},
  };
  for (const Case& c : cases) {
    struct stat info;
    errno = 0;
    const int fd = model_folder_open_named(folder, c.name, &info);
    if (c.error == 0) {
      EXPECT_GE(fd, 0) << c.name << ": " << std::strerror(errno);
    } else {
      EXPECT_EQ(fd, -1) << c.name;
      EXPECT_EQ(errno, c.error) << c.name;
    }
    if (fd >= 0) close(fd);
  }
}

TEST_F(ModelFolderTest, APathTheReaderBuildsIsCheckedAfterResolvingIt) {
  struct stat info;
  const int inside = model_folder_open(folder, "model/a\\b/sub/../Test.PNG", &info);
  EXPECT_GE(inside, 0);
  if (inside >= 0) close(inside);
  errno = 0;
  EXPECT_EQ(model_folder_open(folder, "model/a\\b/../../outside/secret.png", &info), -1);
  EXPECT_EQ(errno, EACCES);
  errno = 0;
  EXPECT_EQ(model_folder_open(folder, "/etc/passwd", &info), -1);
  EXPECT_EQ(errno, EACCES);
}

}  // namespace
