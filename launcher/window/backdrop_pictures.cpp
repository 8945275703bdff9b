#include "window/backdrop_pictures.h"
#include "core/buttons.h"
#include "core/exit_status.h"
#include "core/i18n.h"
#include "look/scale.h"
#include "look/scaled_picture.h"
#include "system/xpm_file.h"

#include <stdio.h>
#include <stdlib.h>

// In the loading order, which decides which missing picture is reported:
// the backdrop, the light on and off, the frames, then the buttons by their
// load rank, each with its normal, pointed-at and pressed look.
enum {
    BACKDROP_ENTRY = 0,
    LIGHT_ON_ENTRY = 1,
    LIGHT_OFF_ENTRY = 2,
    FIRST_FRAME_ENTRY = 3,
    FIRST_LOOK_ENTRY = FIRST_FRAME_ENTRY + ANIM_FRAME_COUNT,
    PICTURE_COUNT = FIRST_LOOK_ENTRY + 3 * BUTTON_COUNT,
};

struct BackdropPicture {
    char name[32];    // its file's name in the set
    double x, y;      // where it is drawn, in the table's pixels
    GdkPixmap **slot; // where it goes
    gchar *path;      // its file, until it is loaded
    bool loaded;      // or the backdrop's own picture, which needs no loading
};

static BackdropPicture pictures[PICTURE_COUNT];
static int waiting; // pictures not loaded yet
static GdkDrawable *target_window;
// Kept while pictures wait: at a scale of no set of its own, a picture is
// scaled together with the backdrop under it.
static GdkPixbuf *backdrop_pixbuf;
static guint idle_loading;

static GdkPixmap *backdrop_pixmap;
static GdkPixmap *light_on_pixmap, *light_off_pixmap;
static GdkPixmap *anim_frames[ANIM_FRAME_COUNT];

static const char *const LOOK_SUFFIX[3] = {".xpm", "m.xpm", "d.xpm"};

static int look_entry(int button, int look)
{
    return FIRST_LOOK_ENTRY + 3 * button_table[button].load_rank + look;
}

static void fail_to_load(const gchar *path)
{
    fprintf(stderr, _("Could not load pixmap [%s]!\n"), path);
    exit(EXIT_PIXMAP_MISSING);
}

/* Records a picture to load and finds its file, which must be there. The
 * translated pictures are said through *translated. */
static void add_picture(int entry, const char *name, const char *suffix, double x, double y,
                        GdkPixmap **slot, bool *translated = nullptr)
{
    BackdropPicture *p = &pictures[entry];
    snprintf(p->name, sizeof p->name, "%s%s", name, suffix);
    p->x = x;
    p->y = y;
    p->slot = slot;
    p->path = picture_path(p->name, translated);
    p->loaded = false;
    waiting++;
    if (!is_readable_picture_file(p->path))
        fail_to_load(p->path);
}

static void mark_loaded(BackdropPicture *p)
{
    g_free(p->path);
    p->path = NULL;
    p->loaded = true;
    if (--waiting == 0 && backdrop_pixbuf) {
        g_object_unref(backdrop_pixbuf);
        backdrop_pixbuf = NULL;
    }
}

/* Decodes a picture and makes it ready for the window, unless it is there
 * already. A picture that cannot be decoded ends the launcher as a missing
 * one does. */
static void load_picture(int entry)
{
    BackdropPicture *p = &pictures[entry];
    if (p->loaded)
        return;
    GdkPixbuf *picture = read_xpm_picture(p->path);
    if (!picture)
        fail_to_load(p->path);
    GdkPixbuf *under = entry == BACKDROP_ENTRY ? NULL : backdrop_pixbuf;
    *p->slot = picture_for_window(target_window, picture, under, p->x, p->y);
    if (!*p->slot)
        fail_to_load(p->path);
    if (entry == BACKDROP_ENTRY)
        backdrop_pixbuf = picture;
    else
        g_object_unref(picture);
    mark_loaded(p);
}

void load_first_paint_pictures(GdkDrawable *window)
{
    target_window = window;
    add_picture(BACKDROP_ENTRY, "backdrop", ".xpm", 0, 0, &backdrop_pixmap);
    // The light's place is known once the backdrop's width is.
    add_picture(LIGHT_ON_ENTRY, "lighton", ".xpm", 0, 0, &light_on_pixmap);
    add_picture(LIGHT_OFF_ENTRY, "lightoff", ".xpm", 0, 0, &light_off_pixmap);
    for (int i = 0; i < ANIM_FRAME_COUNT; i++) {
        char name[16];
        snprintf(name, sizeof name, "anim%d", i);
        add_picture(FIRST_FRAME_ENTRY + i, name, ".xpm", ANIM_X, ANIM_Y, &anim_frames[i]);
    }
    // The normal looks that the backdrop itself shows.
    bool backdrops_own[BUTTON_COUNT];
    for (int rank = 0; rank < BUTTON_COUNT; rank++) {
        const Button &b = button_table[button_loaded(rank)];
        for (int look = 0; look < 3; look++) {
            bool translated = false;
            add_picture(look_entry(b.id, look), b.pictures, LOOK_SUFFIX[look], b.rect.x, b.rect.y,
                        &hotspot_table[b.id].pixmaps[look], &translated);
            if (look == LOOK_NORMAL)
                backdrops_own[b.id] = !translated;
        }
    }

    load_picture(BACKDROP_ENTRY);
    double light_x = gdk_pixbuf_get_width(backdrop_pixbuf) / picture_set_factor() - LIGHT_WIDTH;
    pictures[LIGHT_ON_ENTRY].x = pictures[LIGHT_OFF_ENTRY].x = light_x;
    for (int i = 0; i < BUTTON_COUNT; i++) {
        if (backdrops_own[i])
            mark_loaded(&pictures[look_entry(i, LOOK_NORMAL)]);
        else
            load_picture(look_entry(i, LOOK_NORMAL));
    }
    pixmaps_loaded = 1;
}

/* One picture per call, in the loading order, so that the launcher answers
 * the player in between. */
static gboolean load_next_picture(gpointer)
{
    // What the first paint drew is on its way to the X server first.
    gdk_display_flush(gdk_display_get_default());
    for (int i = 0; i < PICTURE_COUNT; i++)
        if (!pictures[i].loaded) {
            load_picture(i);
            return TRUE;
        }
    idle_loading = 0;
    return FALSE;
}

void load_other_pictures_when_idle(void)
{
    if (waiting > 0 && !idle_loading)
        idle_loading = g_idle_add(load_next_picture, NULL);
}

GdkPixmap *backdrop_picture(void)
{
    return backdrop_pixmap;
}

GdkPixmap *look_picture(int button, int look)
{
    int entry = look_entry(button, look);
    load_picture(entry);
    return *pictures[entry].slot;
}

GdkPixmap *animation_frame_picture(int frame)
{
    load_picture(FIRST_FRAME_ENTRY + frame);
    return anim_frames[frame];
}

GdkPixmap *light_picture(bool on)
{
    load_picture(on ? LIGHT_ON_ENTRY : LIGHT_OFF_ENTRY);
    return on ? light_on_pixmap : light_off_pixmap;
}

int pictures_to_load(void)
{
    return waiting;
}
