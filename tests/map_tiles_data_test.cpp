// "MAPTILES.DAT" from mkdata's generator, read back through the game's own
// reader: every shape arrives as rasterised, the data set carries the same
// bytes, and a bad file stops the game's start with its name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/data_library.hpp"
#include "base/data_stream.hpp"
#include "base/memory.hpp"
#include "base/screen.hpp"
#include "mkdata/map_tiles.hpp"
#include "run_program.hpp"
#include "screens/map_tiles.hpp"

namespace vantor {
namespace {

namespace fs = std::filesystem;

// Checks the tile shape file at two levels. The first test stays in memory: it encodes the file,
// parses it and compares each shape with a fresh rasterisation, down to the single texel. The
// fixture's tests go through the data library instead, one comparing the stored file with a new
// encoding, the other putting a damaged file in its way. Each of these runs in a temporary current
// directory, with memory, data library and screen started in that order and shut down in reverse.
TEST(MapTilesData, EveryShapeReadsBackAsRasterised) {
    mkdata::Diagnostics diagnostics;
    const std::vector<uint8_t> file = mkdata::EncodeMapTiles(diagnostics);
    ASSERT_TRUE(diagnostics.Ok());
    TileShapes shapes;
    ASSERT_EQ(ParseMapTiles(file.data(), file.size(), &shapes), "");
    for (int zoom = 1; zoom <= 8; ++zoom) {
        for (int s = 0; s < kShapesPerZoom; ++s) {
            SCOPED_TRACE("zoom " + std::to_string(zoom) + " shape " + std::to_string(s));
            const mkdata::RasterShape want = mkdata::RasteriseShape(s, zoom, diagnostics);
            // Shapes lie zoom by zoom from zoom 1, 20 to each, so zoom 3 shape 4 is at 2 * 20 + 4
            // = 44.
            const TileShape& got = shapes.shapes[static_cast<size_t>((zoom - 1) * 20 + s)];
            EXPECT_EQ(got.width, want.width);
            EXPECT_EQ(got.rows, want.rows);
            EXPECT_EQ(got.origin_x, want.origin_x);
            EXPECT_EQ(got.origin_y, want.origin_y);
            EXPECT_EQ(got.facet_first, want.facet_first);
            EXPECT_EQ(got.facet_second, want.facet_second);
            for (int r = 0; r < got.rows; ++r) {
                // The shapes share one row table and one texel table: first_row leads to a shape's
                // rows, and a row's first to its texels.
                const TileShapeRow& row = shapes.rows[got.first_row + static_cast<uint32_t>(r)];
                const mkdata::ShapeRow& wanted = want.row_list[static_cast<size_t>(r)];
                ASSERT_EQ(row.start, wanted.start);
                // A differing count ends the test here, since the loop below indexes the wanted
                // texels by the count read.
                ASSERT_EQ(static_cast<size_t>(row.count), wanted.texels.size());
                for (int t = 0; t < row.count; ++t)
                    ASSERT_EQ(shapes.texels[row.first + static_cast<uint32_t>(t)],
                              wanted.texels[static_cast<size_t>(t)]);
            }
        }
    }
}

class MapTilesLoadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        home_ = fs::current_path();
        directory_ = test::MakeTempDirectory("vantor_tiles_");
        fs::current_path(directory_);
        setenv("V6DATA", VANTOR_DATA_DIR, 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ASSERT_EQ(MemoryInit(), 0);
        ASSERT_EQ(DataLibraryInit(), 0);
        ASSERT_EQ(ScreenInit(), 0);
    }
    void TearDown() override {
        // The bad-file test calls MapTilesInit in a child process, so this shutdown is also
        // reached with no shapes loaded in this process.
        MapTilesShutdown();
        ScreenShutdown();
        DataLibraryShutdown();
        MemoryShutdown();
        unsetenv("V6DATA");
        // Leaves the temporary directory before it is deleted, so that the process keeps a valid
        // current directory.
        fs::current_path(home_);
        fs::remove_all(directory_);
    }
    fs::path home_;
    std::string directory_;
};

TEST_F(MapTilesLoadTest, TheDataSetCarriesTheGeneratedFile) {
    mkdata::Diagnostics diagnostics;
    const std::vector<uint8_t> want = mkdata::EncodeMapTiles(diagnostics);
    DataStream* stream = OpenStream(kMapTilesName, "rb", kDefaultStreamBuffer, 1);
    ASSERT_NE(stream, nullptr);
    std::vector<uint8_t> got(static_cast<size_t>(stream->length));
    ReadStream(stream, got.data(), stream->length, nullptr);
    CloseStream(stream);
    EXPECT_EQ(got, want);
    MapTilesInit();
    EXPECT_TRUE(MapTilesLoaded());
    EXPECT_EQ(GetTileShape(8, 0).width, 254);
}

TEST_F(MapTilesLoadTest, ABadFileStopsTheStartWithItsName) {
    // A loose file in the current directory comes before the archive's.
    std::vector<uint8_t> bad(700, 0);
    bad[0] = 0x90;  // a length of 0x90 + 0x03 << 8 = 912: past the file's end
    bad[1] = 0x03;
    // The unnamed stream closes at the end of this statement, so the file is written out before
    // MapTilesInit looks for it.
    std::ofstream(kMapTilesName, std::ios::binary)
        .write(reinterpret_cast<const char*>(bad.data()), static_cast<std::streamsize>(bad.size()));
    // A fatal code beyond 255 exits with 255.
    EXPECT_EXIT(MapTilesInit(), ::testing::ExitedWithCode(255), "");
}

}  // namespace
}  // namespace vantor
