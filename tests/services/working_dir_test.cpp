/*
 * Checks that MakeFullPath joins relative names to the working directory, drops a final slash
 * except on the root, and that the previous working directory is put back.
 */
#include <gtest/gtest.h>
#include <string>

#include "services/working_dir.h"

namespace {

TEST(WorkingDir, MakeFullPathCompletesRelativePathsAndDropsTheFinalSlash)
{
    const std::string saved = WorkingDir;
    ASSERT_TRUE(SetWorkingDir("/work/dir"));
    EXPECT_EQ(MakeFullPath(""), "/work/dir");
    EXPECT_EQ(MakeFullPath("a.txt"), "/work/dir/a.txt");
    EXPECT_EQ(MakeFullPath("/dl/"), "/dl");
    EXPECT_EQ(MakeFullPath("/"), "/");
    ASSERT_TRUE(SetWorkingDir(saved.c_str()));
}

}  // namespace
