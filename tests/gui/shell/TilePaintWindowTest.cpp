// Live pictures in the real main window paint nothing under them: a new picture
// repaints its tile's video widget and what lies over it, never a background
// beneath it.

#include "CameraLayout.h"
#include "TileHostFixture.h"
#include "VideoWidget.h"
#include "../camera/FillsUnderPictures.h"

#include <string>
#include <vector>

namespace {

class TilePaintWindowTest : public TileHostTest
{
};

}  // namespace

// Four live tiles of the window as it first shows: as their pictures come in,
// no background is filled where a picture stands (the window's border frame
// lies under all content; the tiles' overlays lie over the pictures), and the
// window's border is still drawn.
TEST_F(TilePaintWindowTest, NoGroundIsFilledWhereALivePictureStands)
{
    MainWindow& w = loggedInWithRecorder(4);
    w.resize(1200, 800);
    CamerasView* view = w.centralPanel()->currentCamerasView();
    ASSERT_NE(nullptr, view);
    for (const CameraLayout& layout : CameraLayout::predefinedLayouts()) {
        if (layout.cellsCount() == 4) {
            view->setCamerasLayout(layout, true);
            break;
        }
    }
    ASSERT_EQ(4, view->shownLayout().cellsCount());
    for (int index = 0; index < 4; ++index) {
        ASSERT_NE(nullptr, assign(view, index, index));
    }
    ASSERT_TRUE(waitFor([&] {
        for (int i = 0; i < 4; ++i) {
            if (!view->cameraAt(i)->isPlaying() || view->cameraAt(i)->videoWidget()->paintedSerial() == 0) {
                return false;
            }
        }
        return true;
    }, 60000));
    uint64_t painted = 0;
    std::vector<uint64_t> last(4, 0);
    FillsUnderPictures fills(&w);
    // At least a hundred pictures painted, each tile's counted as its serial moves on.
    ASSERT_TRUE(waitFor([&] {
        for (int i = 0; i < 4; ++i) {
            const uint64_t serial = view->cameraAt(i)->videoWidget()->paintedSerial();
            if (serial != last[size_t(i)]) {
                ++painted;
                last[size_t(i)] = serial;
            }
        }
        return painted >= 100;
    }, 120000)) << painted;
    std::string filled;
    for (const auto& entry : fills.byWidget) {
        filled += entry.first + " " + std::to_string(entry.second) + "; ";
    }
    EXPECT_EQ(0u, fills.fills) << filled;
    // The border: its own colour at the window's edge, the ground's beside it.
    const QImage shot = w.grab().toImage();
    const int y = shot.height() / 2;
    EXPECT_NE(shot.pixelColor(0, y), shot.pixelColor(1, y));
    EXPECT_EQ(shot.pixelColor(0, y), shot.pixelColor(shot.width() - 1, y));
}
