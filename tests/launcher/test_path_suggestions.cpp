// The paths offered for the options dialog's path fields, found in a
// made-up file system: a root for the libraries, a mount table of its own
// and a game directory.
#include "core/path_suggestions.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

namespace
{

std::string listed(PathField field, const SuggestionPlaces &places)
{
    PathSuggestions found;
    find_path_suggestions(field, &places, &found);
    std::string text;
    for (int i = 0; i < found.count; i++)
        text += std::string(found.paths[i]) + "\n";
    return text;
}

void make_dirs(const std::string &path)
{
    for (size_t at = 1; at != std::string::npos; at = path.find('/', at + 1))
        mkdir(path.substr(0, at).c_str(), 0755);
    mkdir(path.c_str(), 0755);
}

} // namespace

TEST(PathSuggestions, FieldsByEntryName)
{
    for (int opengl : {0, 1}) {
        EXPECT_EQ(path_field_of("opt_cdrom_path", opengl), PATH_FIELD_CDROM);
        EXPECT_EQ(path_field_of("opt_gspyfile_path", opengl), PATH_FIELD_GAME_CONFIG);
        EXPECT_EQ(path_field_of("opt_dedicated_config", opengl), PATH_FIELD_GAME_CONFIG);
        EXPECT_EQ(path_field_of("opt_framecap", opengl), PATH_FIELD_OTHER);
        EXPECT_EQ(path_field_of(nullptr, opengl), PATH_FIELD_OTHER);
    }
    // The library of the renderer chosen.
    EXPECT_EQ(path_field_of("opt_gllibrary_path", 1), PATH_FIELD_GL_LIBRARY);
    EXPECT_EQ(path_field_of("opt_gllibrary_path", 0), PATH_FIELD_GLIDE_LIBRARY);
}

// Mount points below /media/, /mnt/ and the player's own /run/media/, with
// the table's escapes undone; the directories themselves, other players'
// media and the rest of the system are not media.
TEST(PathSuggestions, CdromOffersTheMountedMedia)
{
    std::string dir = make_temp_dir();
    std::string table = dir + "/mounts";
    write_file(table, "/dev/sda1 / ext4 rw 0 0\n"
                      "tmpfs /media tmpfs rw 0 0\n"
                      "/dev/sr0 /media/cdrom0 iso9660 ro 0 0\n"
                      "/dev/sr1 /media/alice/THARNAX\\040DISC iso9660 ro 0 0\n"
                      "/dev/sdb1 /mnt/usb vfat rw 0 0\n"
                      "/dev/sdc1 /run/media/alice/STICK vfat rw 0 0\n"
                      "/dev/sdd1 /run/media/bob/OTHER vfat rw 0 0\n"
                      "/dev/sde1 /mediathek ext4 rw 0 0\n"
                      "proc /proc proc rw 0 0\n");
    SuggestionPlaces places = {"", table.c_str(), "alice", nullptr};
    EXPECT_EQ(listed(PATH_FIELD_CDROM, places), "/media/alice/THARNAX DISC\n"
                                                "/media/cdrom0\n"
                                                "/mnt/usb\n"
                                                "/run/media/alice/STICK\n");
    places.user = nullptr;
    EXPECT_EQ(listed(PATH_FIELD_CDROM, places),
              "/media/alice/THARNAX DISC\n/media/cdrom0\n/mnt/usb\n");
    places.mount_table = "/nonexistent/mounts";
    EXPECT_EQ(listed(PATH_FIELD_CDROM, places), "");
    remove_tree(dir);
}

// Every mount point is weighed before the first are kept: the right ones
// come last of 5,000 in the table. A name that a line break (\012) or bytes
// that are not UTF-8 would garble is not offered.
TEST(PathSuggestions, CdromOffersTheFirstOfEveryMountInOrder)
{
    std::string dir = make_temp_dir();
    std::string table = dir + "/mounts", lines;
    for (int i = 4999; i >= 0; i--)
        lines += "/dev/loop" + std::to_string(i) + " /mnt/disk" + std::to_string(10000 + i) +
                 " ext4 rw 0 0\n";
    lines += "/dev/sr0 /media/cd\\012rom iso9660 ro 0 0\n"
             "/dev/sr1 /media/caf\xe9 iso9660 ro 0 0\n"
             "/dev/sr2 /media/caf\xc3\xa9 iso9660 ro 0 0\n"
             "/dev/sr3 /media/over\xc0\xaflong iso9660 ro 0 0\n"
             "/dev/sr4 /media/bell\x07 iso9660 ro 0 0\n"
             "/dev/sdb1 /mnt/disk10002 ext4 rw 0 0\n";
    write_file(table, lines);
    SuggestionPlaces places = {"", table.c_str(), nullptr, nullptr};
    EXPECT_EQ(listed(PATH_FIELD_CDROM, places), "/media/caf\xc3\xa9\n"
                                                "/mnt/disk10000\n/mnt/disk10001\n/mnt/disk10002\n"
                                                "/mnt/disk10003\n/mnt/disk10004\n");
    remove_tree(dir);
}

// Files only, from the usual library directories and up to three levels
// below /usr/lib; sorted, and no more than fit above the keys.
TEST(PathSuggestions, GlLibraryOffersTheSystemsLibGlFiles)
{
    std::string root = make_temp_dir();
    make_dirs(root + "/usr/lib/x86_64-linux-gnu/nvidia/current");
    make_dirs(root + "/usr/local/lib");
    make_dirs(root + "/usr/lib/libGL.so.dir");
    write_file(root + "/usr/lib/x86_64-linux-gnu/libGL.so.1", "");
    write_file(root + "/usr/lib/x86_64-linux-gnu/libGL.so.1.7.0", "");
    write_file(root + "/usr/lib/x86_64-linux-gnu/libGLX.so.0", "");
    write_file(root + "/usr/lib/x86_64-linux-gnu/nvidia/current/libGL.so.1", "");
    write_file(root + "/usr/local/lib/libGL.so", "");
    SuggestionPlaces places = {root.c_str(), nullptr, nullptr, nullptr};
    EXPECT_EQ(listed(PATH_FIELD_GL_LIBRARY, places),
              "/usr/lib/x86_64-linux-gnu/libGL.so.1\n"
              "/usr/lib/x86_64-linux-gnu/libGL.so.1.7.0\n"
              "/usr/lib/x86_64-linux-gnu/nvidia/current/libGL.so.1\n"
              "/usr/local/lib/libGL.so\n");
    for (int i = 2; i <= 5; i++)
        write_file(root + "/usr/lib/libGL.so." + std::to_string(i), "");
    std::string many = listed(PATH_FIELD_GL_LIBRARY, places);
    EXPECT_EQ(many, "/usr/lib/libGL.so.2\n/usr/lib/libGL.so.3\n/usr/lib/libGL.so.4\n"
                    "/usr/lib/libGL.so.5\n/usr/lib/x86_64-linux-gnu/libGL.so.1\n"
                    "/usr/lib/x86_64-linux-gnu/libGL.so.1.7.0\n");
    // With Glide chosen, Glide's libraries, whichever way their names are written.
    EXPECT_EQ(listed(PATH_FIELD_GLIDE_LIBRARY, places), "");
    write_file(root + "/usr/lib/libglide3.so.3", "");
    write_file(root + "/usr/local/lib/libGlide.so", "");
    EXPECT_EQ(listed(PATH_FIELD_GLIDE_LIBRARY, places),
              "/usr/lib/libglide3.so.3\n/usr/local/lib/libGlide.so\n");
    remove_tree(root);
}

// The game finds its configuration files by name in its own directory, even
// when that directory's name holds glob's special characters.
TEST(PathSuggestions, ConfigurationOffersTheGamesCfgFiles)
{
    std::string dir = make_temp_dir() + "/game [*?]";
    make_dirs(dir + "/sub");
    write_file(dir + "/Dedicated.cfg", "");
    write_file(dir + "/gamespy.cfg", "");
    write_file(dir + "/readme.txt", "");
    write_file(dir + "/sub/inner.cfg", "");
    make_dirs(dir + "/dir.cfg");
    std::string game_dir = dir + "/";
    SuggestionPlaces places = {"", nullptr, nullptr, game_dir.c_str()};
    EXPECT_EQ(listed(PATH_FIELD_GAME_CONFIG, places), "Dedicated.cfg\ngamespy.cfg\n");
    places.game_dir = nullptr;
    EXPECT_EQ(listed(PATH_FIELD_GAME_CONFIG, places), "");
    EXPECT_EQ(listed(PATH_FIELD_OTHER, places), "");
    remove_tree(dir.substr(0, dir.rfind('/')));
}
