// The injected file fault: which files it targets, where a read or write
// stops, and the error each operation then reports.
#include "platform/fault.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "temp_folder.h"

namespace kelvaros::platform {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

class Armed {
 public:
  explicit Armed(const Fault& f) { InjectFault(f); }
  ~Armed() { ClearFault(); }
};

TEST(FaultTest, ReadsAndWritesMoveTheBytesBeforeTheOffsetThenFail) {
  TempFolder dir;
  ASSERT_TRUE(dir.ok());
  std::string bytes(100, 'x');
  WriteBytes(dir / "a.bin", bytes);
  {
    Armed armed({FaultOp::kRead, "a.bin", 30, 1117});
    File file;
    ASSERT_TRUE(file.Open(dir / "a.bin", File::Mode::kRead));
    char buffer[100];
    EXPECT_EQ(file.Read(buffer, 20), 20u);  // before the offset
    EXPECT_EQ(file.LastError(), 0u);
    EXPECT_EQ(file.Read(buffer, 20), 10u);
    EXPECT_EQ(file.LastError(), 1117u);
    EXPECT_EQ(file.Read(buffer, 20), 0u);
    EXPECT_EQ(file.LastError(), 1117u);
    // Only files opened with a matching path fail.
    File other;
    WriteBytes(dir / "b.bin", bytes);
    ASSERT_TRUE(other.Open(dir / "b.bin", File::Mode::kRead));
    EXPECT_EQ(other.Read(buffer, 100), 100u);
    EXPECT_EQ(other.LastError(), 0u);
  }
  {
    Armed armed({FaultOp::kWrite, "c.bin", 5, kErrorDiskFull});
    File file;
    ASSERT_TRUE(file.Open(dir / "c.bin", File::Mode::kWrite));
    EXPECT_FALSE(file.Write("0123456789", 10));
    EXPECT_EQ(file.LastError(), kErrorDiskFull);
    EXPECT_EQ(file.Position(), 5u);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadBytes(dir / "c.bin"), "01234");
  }
  // A file opened before the fault was armed, or after it was cleared, is
  // untouched.
  File file;
  ASSERT_TRUE(file.Open(dir / "d.bin", File::Mode::kWrite));
  {
    Armed armed({FaultOp::kWrite, "d.bin", 0, kErrorDiskFull});
    EXPECT_TRUE(file.Write("ab", 2));
  }
  File after;
  ASSERT_TRUE(after.Open(dir / "d2.bin", File::Mode::kWrite));
  EXPECT_TRUE(after.Write("ab", 2));
}

TEST(FaultTest, FlushAndCloseFailWithTheGivenError) {
  TempFolder dir;
  ASSERT_TRUE(dir.ok());
  for (FaultOp op : {FaultOp::kFlush, FaultOp::kClose}) {
    Armed armed({op, ".out", 0, 1117});
    File file;
    ASSERT_TRUE(file.Open(dir / "x.out", File::Mode::kWrite));
    ASSERT_TRUE(file.Write("data", 4));
    bool flushed = file.Flush();
    EXPECT_EQ(flushed, op != FaultOp::kFlush);
    if (!flushed) {
      EXPECT_EQ(file.LastError(), 1117u);
    }
    bool closed = file.Close();
    EXPECT_EQ(closed, op != FaultOp::kClose);
    if (!closed) {
      EXPECT_EQ(file.LastError(), 1117u);
    }
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(file.Close());  // closed once only
  }
}

}  // namespace
}  // namespace kelvaros::platform
