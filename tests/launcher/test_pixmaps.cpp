// The pictures the launcher loads from data/pixmaps, in both sets (1x, and
// 2x in data/pixmaps/2x): each one must be there, parse, have the size it is
// drawn at, and fit the backdrop under it, because the launcher copies the
// pictures over the backdrop without any mask. The English buttons' normal
// looks must be the backdrop under them pixel for pixel: the launcher draws
// the backdrop there and never decodes them. A language's normal looks
// differ from it, and are loaded as they are.

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <fstream>
#include <set>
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

// Every file the launcher loads, where it draws it and how large in the 1x set.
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

// The two sets: their directory under data/pixmaps and their size.
struct PictureSet {
    const char *dir;
    int factor;
};
const PictureSet kSets[] = {{"", 1}, {"2x/", 2}};

// A look or frame that changes less than this share of its inside would hardly
// be seen to change.
const double kMinChangedShare = 0.15;

// Loads a picture of a set from the source tree's data/pixmaps; null with the
// reason on failure.
GdkPixbuf *load_picture(const PictureSet &set, const std::string &file, std::string *reason)
{
    std::string path = std::string(SOURCE_DIR) + "/data/pixmaps/" + set.dir + file;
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
    for (const PictureSet &set : kSets)
        for (const Picture &picture : kPictures) {
            SCOPED_TRACE(std::string(set.dir) + picture.file);
            std::string reason;
            GdkPixbuf *pixbuf = load_picture(set, picture.file, &reason);
            ASSERT_NE(pixbuf, nullptr) << reason;
            EXPECT_EQ(gdk_pixbuf_get_width(pixbuf), picture.width * set.factor);
            EXPECT_EQ(gdk_pixbuf_get_height(pixbuf), picture.height * set.factor);
            g_object_unref(pixbuf);
        }
}

// Compares a picture with the backdrop at its place: the outermost ring of
// pixels must match so that it blends in; inside it must match when the backdrop
// already shows it, and differ clearly when it replaces the place later.
void expect_fits_backdrop(const PictureSet &set, GdkPixbuf *backdrop, const Picture &picture)
{
    int left = picture.x * set.factor, top = picture.y * set.factor;
    int width = picture.width * set.factor, height = picture.height * set.factor;
    ASSERT_LE(left + width, gdk_pixbuf_get_width(backdrop));
    ASSERT_LE(top + height, gdk_pixbuf_get_height(backdrop));
    std::string reason;
    GdkPixbuf *pixbuf = load_picture(set, picture.file, &reason);
    ASSERT_NE(pixbuf, nullptr) << reason;
    if (gdk_pixbuf_get_width(pixbuf) != width || gdk_pixbuf_get_height(pixbuf) != height) {
        g_object_unref(pixbuf);
        FAIL() << "wrong size";
    }
    int changed_inside = 0, changed_on_ring = 0;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            bool on_ring = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            if (rgb_at(pixbuf, x, y) != rgb_at(backdrop, left + x, top + y))
                (on_ring ? changed_on_ring : changed_inside)++;
        }
    }
    g_object_unref(pixbuf);
    EXPECT_EQ(changed_on_ring, 0) << "does not blend into the backdrop at its edge";
    if (picture.placement == kShownAtStart) {
        EXPECT_EQ(changed_inside, 0) << "differs from what the backdrop shows there";
    } else {
        int inside = (width - 2) * (height - 2);
        EXPECT_GE(changed_inside, kMinChangedShare * inside)
            << "hardly differs from the backdrop: " << changed_inside << " of " << inside
            << " pixels";
    }
}

TEST(Pixmaps, PicturesMatchTheBackdropAtTheirPlaceAndChangeOnlyInside)
{
    for (const PictureSet &set : kSets) {
        std::string reason;
        GdkPixbuf *backdrop = load_picture(set, "backdrop.xpm", &reason);
        ASSERT_NE(backdrop, nullptr) << reason;
        for (const Picture &picture : kPictures) {
            if (picture.placement == kBackdrop)
                continue;
            SCOPED_TRACE(std::string(set.dir) + picture.file);
            expect_fits_backdrop(set, backdrop, picture);
        }
        g_object_unref(backdrop);
    }
}

// The animation is a loop: each frame, and the first after the last, moves on.
TEST(Pixmaps, EachAnimationFrameDiffersFromTheOneBefore)
{
    for (const PictureSet &set : kSets) {
        GdkPixbuf *frames[9];
        std::string reason;
        for (int i = 0; i < 9; i++) {
            frames[i] = load_picture(set, "anim" + std::to_string(i) + ".xpm", &reason);
            ASSERT_NE(frames[i], nullptr) << reason;
        }
        int side = 64 * set.factor;
        for (int i = 0; i < 9; i++) {
            GdkPixbuf *before = frames[(i + 8) % 9];
            int changed = 0;
            for (int y = 0; y < side; y++)
                for (int x = 0; x < side; x++)
                    changed += rgb_at(frames[i], x, y) != rgb_at(before, x, y);
            EXPECT_GE(changed, kMinChangedShare * side * side) << set.dir << "frame " << i;
        }
        for (GdkPixbuf *frame : frames)
            g_object_unref(frame);
    }
}

// The languages of the translations, from po/LINGUAS.
std::vector<std::string> languages()
{
    std::vector<std::string> list;
    std::ifstream linguas(std::string(SOURCE_DIR) + "/po/LINGUAS");
    for (std::string line; std::getline(linguas, line);)
        if (!line.empty() && line[0] != '#')
            list.push_back(line);
    return list;
}

// A language's pictures (data/pixmaps/<language>/ and its 2x/) stand in for
// English ones that have a label painted on them, and for nothing else: each
// has the English picture's size, blends into the backdrop at its edge as
// the English one does, and shows something else inside. Every language
// paints its own Play.
TEST(Pixmaps, TranslatedLabelsReplaceOnlyLabelledButtons)
{
    std::set<std::string> labelled;
    for (const char *base : {"play", "setup", "updates", "readme", "faq", "uninstall", "power"})
        for (const char *look : {"", "m", "d"})
            labelled.insert(std::string(base) + look + ".xpm");
    std::vector<std::string> list = languages();
    ASSERT_FALSE(list.empty());
    for (const std::string &language : list)
        for (const PictureSet &set : kSets) {
            std::string dir = language + "/" + set.dir;
            SCOPED_TRACE(dir);
            std::string reason;
            GdkPixbuf *backdrop = load_picture(set, "backdrop.xpm", &reason);
            ASSERT_NE(backdrop, nullptr) << reason;
            GDir *listing =
                g_dir_open((std::string(SOURCE_DIR) + "/data/pixmaps/" + dir).c_str(), 0, NULL);
            ASSERT_NE(listing, nullptr);
            bool has_play = false;
            while (const char *file = g_dir_read_name(listing)) {
                std::string name = file;
                if (name == "2x")
                    continue;
                SCOPED_TRACE(name);
                const Picture *english = nullptr;
                for (const Picture &picture : kPictures)
                    if (name == picture.file)
                        english = &picture;
                ASSERT_NE(english, nullptr) << "not a picture the launcher loads";
                EXPECT_TRUE(labelled.count(name)) << "has no label to translate";
                has_play = has_play || name == "play.xpm";
                Picture translated = *english;
                translated.file = file;
                translated.placement = kDrawnOver;
                PictureSet language_set = {dir.c_str(), set.factor};
                expect_fits_backdrop(language_set, backdrop, translated);
            }
            g_dir_close(listing);
            g_object_unref(backdrop);
            EXPECT_TRUE(has_play);
        }
}

} // namespace
