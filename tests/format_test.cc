#include <gtest/gtest.h>

#include <cstring>

#include "d88/d88_format.h"
#include "tests/support/d88_test_image.h"

namespace {

using d88::ReadLe16;
using d88::ReadLe32;

TEST(FormatTest, DecodesLittleEndianFieldsAtAnyAlignment) {
  // The fields start one byte into the buffer, so nothing is aligned.
  const uint8_t bytes[] = {0xEE, 0x34, 0x12, 0xFF, 0x7F, 0x00, 0x80, 0xFF};
  EXPECT_EQ(ReadLe16(bytes + 1), 0x1234);
  EXPECT_EQ(ReadLe16(bytes + 3), 0x7FFF);
  EXPECT_EQ(ReadLe16(bytes + 6), 0xFF80);  // unsigned
  EXPECT_EQ(ReadLe32(bytes + 1), 0x7FFF1234);
  EXPECT_EQ(ReadLe32(bytes + 4), static_cast<int32_t>(0xFF80007F));  // signed
  const uint8_t min[] = {0x00, 0x00, 0x00, 0x80};
  EXPECT_EQ(ReadLe32(min), INT32_MIN);
}

// The builder is checked once against bytes written out by hand, so that
// the builder and the reader cannot share a mistake about the layout.
TEST(FormatTest, BuilderWritesTheLayoutByteForByte) {
  d88test::DiskSpec disk;
  disk.name = "AB";
  disk.mediaType = 0x20;
  disk.writeProtect = 0x10;
  d88test::TrackSpec track = d88test::PlainTrack(1, 0, 1, 5, 1, 0);
  track.sectors[0].status = 0xB0;
  disk.tracks.push_back(track);
  const std::vector<uint8_t> bytes = d88test::BuildDisk(disk);

  ASSERT_EQ(bytes.size(), 832u);  // header 688 + sector header 16 + 128
  const uint8_t name[17] = {'A', 'B'};
  EXPECT_EQ(std::memcmp(bytes.data(), name, sizeof(name)), 0);
  EXPECT_EQ(bytes[26], 0x10);
  EXPECT_EQ(bytes[27], 0x20);
  const uint8_t size[4] = {0x40, 0x03, 0x00, 0x00};  // 832
  EXPECT_EQ(std::memcmp(bytes.data() + 28, size, 4), 0);
  const uint8_t table[8] = {0, 0, 0, 0, 0xB0, 0x02, 0, 0};  // track 1 at 688
  EXPECT_EQ(std::memcmp(bytes.data() + 32, table, 8), 0);
  const uint8_t header[16] = {0x00, 0x01, 0x05, 0x00, 0x01, 0x00, 0x00, 0x00,
                              0xB0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00};
  EXPECT_EQ(std::memcmp(bytes.data() + 688, header, 16), 0);
  const uint8_t data[6] = {0x00, 0x01, 0x05, 0x00, 0x54, 0x55};  // C H R N, 5 * 16 + 4
  EXPECT_EQ(std::memcmp(bytes.data() + 704, data, 6), 0);
  EXPECT_EQ(bytes.back(), static_cast<uint8_t>(5 * 16 + 127));
}

TEST(FormatTest, SampleDiskHasTheDocumentedShape) {
  const std::vector<uint8_t> bytes = d88test::BuildDisk(d88test::SampleDisk());
  EXPECT_EQ(bytes.size(), 784048u);  // 688 + 160 * 18 * (16 + 256)
  EXPECT_EQ(bytes[27], 0x10);
  EXPECT_EQ(ReadLe32(bytes.data() + 28), 784048);
  EXPECT_EQ(ReadLe32(bytes.data() + 32 + 4 * 159), 688 + 159 * 18 * 272);
  EXPECT_EQ(ReadLe32(bytes.data() + 32 + 4 * 160), 0);
}

}  // namespace
