// The pictures the launcher loads from data/pixmaps: each one must be there,
// parse, have the size it is drawn at, and fit the backdrop under it, because
// the launcher copies the pictures over the backdrop without any mask.

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <string>

namespace
{

// How a picture relates to the backdrop at its place.
enum Placement {
    kBackdrop,     // the backdrop itself
    kShownAtStart, // the backdrop already shows it there: pixel for pixel the same
    kDrawnOver,    // replaces its place later: different inside, same outermost ring
};

struct Picture {
    const char *file;
    int x, y, width, height;
    Placement placement;
};

// Every file the launcher loads, where it draws it and how large.
const Picture kPictures[] = {
    {"backdrop.xpm", 0, 0, 560, 440, kBackdrop},
    {"lighton.xpm", 400, 0, 160, 45, kShownAtStart},
    {"lightoff.xpm", 400, 0, 160, 45, kDrawnOver},
    {"anim0.xpm", 246, 148, 64, 64, kShownAtStart},
    {"anim1.xpm", 246, 148, 64, 64, kDrawnOver},
    {"anim2.xpm", 246, 148, 64, 64, kDrawnOver},
    {"anim3.xpm", 246, 148, 64, 64, kDrawnOver},
    {"anim4.xpm", 246, 148, 64, 64, kDrawnOver},
    {"anim5.xpm", 246, 148, 64, 64, kDrawnOver},
    {"anim6.xpm", 246, 148, 64, 64, kDrawnOver},
    {"anim7.xpm", 246, 148, 64, 64, kDrawnOver},
    {"anim8.xpm", 246, 148, 64, 64, kDrawnOver},
    {"play.xpm", 48, 102, 170, 48, kShownAtStart},
    {"playm.xpm", 48, 102, 170, 48, kDrawnOver},
    {"playd.xpm", 48, 102, 170, 48, kDrawnOver},
    {"setup.xpm", 48, 153, 170, 48, kShownAtStart},
    {"setupm.xpm", 48, 153, 170, 48, kDrawnOver},
    {"setupd.xpm", 48, 153, 170, 48, kDrawnOver},
    {"updates.xpm", 48, 203, 170, 48, kShownAtStart},
    {"updatesm.xpm", 48, 203, 170, 48, kDrawnOver},
    {"updatesd.xpm", 48, 203, 170, 48, kDrawnOver},
    {"readme.xpm", 341, 102, 170, 48, kShownAtStart},
    {"readmem.xpm", 341, 102, 170, 48, kDrawnOver},
    {"readmed.xpm", 341, 102, 170, 48, kDrawnOver},
    {"faq.xpm", 340, 153, 170, 48, kShownAtStart},
    {"faqm.xpm", 340, 153, 170, 48, kDrawnOver},
    {"faqd.xpm", 340, 153, 170, 48, kDrawnOver},
    {"uninstall.xpm", 340, 203, 170, 48, kShownAtStart},
    {"uninstallm.xpm", 340, 203, 170, 48, kDrawnOver},
    {"uninstalld.xpm", 340, 203, 170, 48, kDrawnOver},
    {"ombrix.xpm", 54, 262, 173, 112, kShownAtStart},
    {"ombrixm.xpm", 54, 262, 173, 112, kDrawnOver},
    {"ombrixd.xpm", 54, 262, 173, 112, kDrawnOver},
    {"vorn.xpm", 251, 310, 57, 57, kShownAtStart},
    {"vornm.xpm", 251, 310, 57, 57, kDrawnOver},
    {"vornd.xpm", 251, 310, 57, 57, kDrawnOver},
    {"yvrel.xpm", 332, 262, 173, 112, kShownAtStart},
    {"yvrelm.xpm", 332, 262, 173, 112, kDrawnOver},
    {"yvreld.xpm", 332, 262, 173, 112, kDrawnOver},
    {"power.xpm", 410, 385, 120, 33, kShownAtStart},
    {"powerm.xpm", 410, 385, 120, 33, kDrawnOver},
    {"powerd.xpm", 410, 385, 120, 33, kDrawnOver},
};

// A look or frame that changes less than this share of its inside would hardly
// be seen to change.
const double kMinChangedShare = 0.15;

// Loads a picture from the source tree's data/pixmaps; null with the reason on failure.
GdkPixbuf *load_picture(const char *file, std::string *reason)
{
    std::string path = std::string(SOURCE_DIR) + "/data/pixmaps/" + file;
    GError *error = nullptr;
    GdkPixbuf *pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
    if (pixbuf == nullptr) {
        *reason = path + ": " + (error != nullptr ? error->message : "unknown error");
        g_clear_error(&error);
    }
    return pixbuf;
}

// The colour of one pixel as 0xRRGGBB; any alpha channel is ignored, as the
// launcher draws without masks.
unsigned rgb_at(GdkPixbuf *pixbuf, int x, int y)
{
    const guchar *p = gdk_pixbuf_get_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf) +
                      x * gdk_pixbuf_get_n_channels(pixbuf);
    return (unsigned(p[0]) << 16) | (unsigned(p[1]) << 8) | p[2];
}

TEST(Pixmaps, EveryPictureTheLauncherLoadsParsesAtItsDrawnSize)
{
    for (const Picture &picture : kPictures) {
        SCOPED_TRACE(picture.file);
        std::string reason;
        GdkPixbuf *pixbuf = load_picture(picture.file, &reason);
        ASSERT_NE(pixbuf, nullptr) << reason;
        EXPECT_EQ(gdk_pixbuf_get_width(pixbuf), picture.width);
        EXPECT_EQ(gdk_pixbuf_get_height(pixbuf), picture.height);
        g_object_unref(pixbuf);
    }
}

// Compares a picture with the backdrop at its place: the outermost ring of
// pixels must match so that it blends in; inside it must match when the backdrop
// already shows it, and differ clearly when it replaces the place later.
void expect_fits_backdrop(GdkPixbuf *backdrop, const Picture &picture)
{
    ASSERT_LE(picture.x + picture.width, gdk_pixbuf_get_width(backdrop));
    ASSERT_LE(picture.y + picture.height, gdk_pixbuf_get_height(backdrop));
    std::string reason;
    GdkPixbuf *pixbuf = load_picture(picture.file, &reason);
    ASSERT_NE(pixbuf, nullptr) << reason;
    if (gdk_pixbuf_get_width(pixbuf) != picture.width ||
        gdk_pixbuf_get_height(pixbuf) != picture.height) {
        g_object_unref(pixbuf);
        FAIL() << "wrong size";
    }
    int changed_inside = 0, changed_on_ring = 0;
    for (int y = 0; y < picture.height; y++) {
        for (int x = 0; x < picture.width; x++) {
            bool on_ring = x == 0 || y == 0 || x == picture.width - 1 || y == picture.height - 1;
            if (rgb_at(pixbuf, x, y) != rgb_at(backdrop, picture.x + x, picture.y + y))
                (on_ring ? changed_on_ring : changed_inside)++;
        }
    }
    g_object_unref(pixbuf);
    EXPECT_EQ(changed_on_ring, 0) << "does not blend into the backdrop at its edge";
    if (picture.placement == kShownAtStart) {
        EXPECT_EQ(changed_inside, 0) << "differs from what the backdrop shows there";
    } else {
        int inside = (picture.width - 2) * (picture.height - 2);
        EXPECT_GE(changed_inside, kMinChangedShare * inside)
            << "hardly differs from the backdrop: " << changed_inside << " of " << inside
            << " pixels";
    }
}

TEST(Pixmaps, PicturesMatchTheBackdropAtTheirPlaceAndChangeOnlyInside)
{
    std::string reason;
    GdkPixbuf *backdrop = load_picture("backdrop.xpm", &reason);
    ASSERT_NE(backdrop, nullptr) << reason;
    for (const Picture &picture : kPictures) {
        if (picture.placement == kBackdrop)
            continue;
        SCOPED_TRACE(picture.file);
        expect_fits_backdrop(backdrop, picture);
    }
    g_object_unref(backdrop);
}

// The animation is a loop: each frame, and the first after the last, moves on.
TEST(Pixmaps, EachAnimationFrameDiffersFromTheOneBefore)
{
    GdkPixbuf *frames[9];
    std::string reason;
    for (int i = 0; i < 9; i++) {
        std::string file = "anim" + std::to_string(i) + ".xpm";
        frames[i] = load_picture(file.c_str(), &reason);
        ASSERT_NE(frames[i], nullptr) << reason;
    }
    for (int i = 0; i < 9; i++) {
        GdkPixbuf *before = frames[(i + 8) % 9];
        int changed = 0;
        for (int y = 0; y < 64; y++)
            for (int x = 0; x < 64; x++)
                changed += rgb_at(frames[i], x, y) != rgb_at(before, x, y);
        EXPECT_GE(changed, kMinChangedShare * 64 * 64) << "frame " << i;
    }
    for (GdkPixbuf *frame : frames)
        g_object_unref(frame);
}

} // namespace
