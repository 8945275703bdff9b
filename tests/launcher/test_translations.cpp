// The launcher in the player's language: the catalogues built beside the
// launcher in the build tree, chosen from the locale variables, translate
// the dialogs, a message box, a tooltip and a line on standard error, and
// the painted buttons come from the language's pictures, English where it
// has none. The locales are made for the tests in the build tree's
// test-locales/, a private LOCPATH; screenshots land in the build tree's screenshots/.
#include "core/buttons.h"
#include "window/backdrop.h"
#include "core/i18n.h"
#include "app/actions.h"
#include "look/controller_legend.h"
#include "look/dialogs.h"
#include "look/widgets.h"
#include "launcher_test_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace
{

// The launcher's data directory in the build tree: the launcher beside its
// interface description, pixmaps and catalogues.
const std::string kBuiltData = BINARY_DIR "/tharnaxlaunch";

class Translations : public ::testing::Test
{
  protected:
    static std::string locales;

    // The two locales the tests speak, made once for all of them.
    static void SetUpTestSuite()
    {
        locales = BINARY_DIR "/test-locales";
        ASSERT_EQ(make_locales(locales, {"de_DE", "fr_FR"}), "");
    }

    static EnvChanges env_for(const LauncherSandbox &s, const std::string &lang,
                              const std::string &language, const std::string &scale)
    {
        EnvChanges env = launcher_env(s, kBuiltData);
        env.push_back("THARNAX_SCALE=" + scale);
        env.push_back("LOCPATH=" + locales);
        env.push_back("LANG=" + lang);
        env.push_back("LC_ALL");
        env.push_back("LC_MESSAGES");
        env.push_back(language.empty() ? "LANGUAGE" : "LANGUAGE=" + language);
        return env;
    }
};

std::string Translations::locales;

// Which of the picture sets (the language's or the English one) the window
// shows at a button's place (x, y of the layout), as "de", "en" or "?". At
// scale 2 the window shows the 2x sets as they are.
std::string picture_shown(int x, int y, const char *file)
{
    int factor = getenv("THARNAX_SCALE") ? atoi(getenv("THARNAX_SCALE")) : 1;
    std::string set = factor == 2 ? "2x/" : "";
    x *= factor, y *= factor;
    std::string language = translation_language();
    if (!language.empty() &&
        shows_picture(backdrop()->window, x, y, kBuiltData + "/pixmaps/" + language + "/" + set + file))
        return language;
    if (shows_picture(backdrop()->window, x, y, kBuiltData + "/pixmaps/" + set + file))
        return "en";
    return "?";
}

const char *button_label(const char *name)
{
    return gtk_button_get_label(GTK_BUTTON(_widget(name)));
}

const char *label_text(const char *name)
{
    return gtk_label_get_label(GTK_LABEL(_widget(name)));
}

const char *title(const char *name)
{
    return gtk_window_get_title(GTK_WINDOW(_widget(name)));
}

// What the launcher shows and says in French, whether LANG or LANGUAGE
// chose it.
const char kFrench[] = "language=fr\n"
                       "play=fr faq=en quit=fr\n"
                       "options=Options de Tharnax|Jouer|Lancer un serveur dédié|Moteur de rendu\u00a0:|"
                       "<b>Serveur dédié</b>|Zone morte du joystick\u00a0:|Annuler|OK\n"
                       "message=Message de Tharnax|OK\n"
                       "question=Question de Tharnax|Oui|Non\n"
                       "tip=Lancer le jeu avec les options de la boîte de dialogue\n"
                       "message: Impossible de lancer Netscape\u00a0! Vérifiez qu'il se trouve "
                       "dans votre chemin\u00a0!\n";
const char kFrenchError[] = "tharnaxlaunch: ni netscape ni xdg-open trouvé dans PATH\n";

struct LanguageCase {
    const char *lang, *language; // LANG and LANGUAGE ("" for unset)
    const char *scale;           // THARNAX_SCALE
    const char *shot;            // screenshot name, or null
    const char *expected;
    const char *error_line; // a line the launcher writes on standard error
};

// LANG picks the catalogue; LANGUAGE, where set, comes first; a language
// without a catalogue leaves the launcher English. The painted Play follows
// the texts; FAQ is painted the same in every language and comes from the
// English set; at scale 2 both come from their 2x sets.
const LanguageCase kLanguageCases[] = {
    {"de_DE.UTF-8", "", "1", "de",
     "language=de\n"
     "play=de faq=en quit=de\n"
     "options=Tharnax-Optionen|Spielen|Dedizierten Server starten|Renderer:|"
     "<b>Dedizierter Server</b>|Joystick-Totzone:|Abbrechen|OK\n"
     "message=Tharnax-Meldung|OK\n"
     "question=Tharnax-Frage|Ja|Nein\n"
     "tip=Das Spiel mit den Optionen aus dem Optionsdialog starten\n"
     "message: Netscape konnte nicht gestartet werden! Stellen Sie sicher, dass es in Ihrem Pfad "
     "liegt!\n",
     "tharnaxlaunch: weder netscape noch xdg-open in PATH gefunden\n"},
    {"fr_FR.UTF-8", "", "1", "fr", kFrench, kFrenchError},
    {"de_DE.UTF-8", "fr", "1", NULL, kFrench, kFrenchError},
    {"de_DE.UTF-8", "it", "1", NULL,
     "language=\n"
     "play=en faq=en quit=en\n"
     "options=Tharnax Options|Play the game|Run a dedicated server|Renderer:|"
     "<b>Dedicated server</b>|Joystick dead zone:|Cancel|OK\n"
     "message=Tharnax Message|OK\n"
     "question=Tharnax Question|Yes|No\n"
     "tip=Start the game with the options from the dialog\n"
     "message: Couldn't run Netscape! Make sure it's in your path!\n",
     "tharnaxlaunch: neither netscape nor xdg-open found in PATH\n"},
    {"fr_FR.UTF-8", "", "2", NULL, kFrench, kFrenchError},
};

} // namespace

TEST_F(Translations, DialogsAndPaintedButtonsSpeakTheLocalesLanguage)
{
    for (const LanguageCase &c : kLanguageCases) {
        SCOPED_TRACE(std::string("LANG=") + c.lang + " LANGUAGE=" + c.language +
                     " THARNAX_SCALE=" + c.scale);
        LauncherSandbox s = make_launcher_sandbox();
        static const LanguageCase *current;
        current = &c;
        ChildResult r = run_in_child(
            [] {
                show_launcher();
                printf("language=%s\n", translation_language());
                // The window first: the dialog opens over it.
                printf("play=%s faq=%s quit=%s\n", picture_shown(48, 102, "play.xpm").c_str(),
                       picture_shown(340, 153, "faq.xpm").c_str(),
                       picture_shown(410, 385, "power.xpm").c_str());
                std::string shot = current->shot ? std::string("translated-") + current->shot : "";
                if (!shot.empty())
                    save_screenshot(grab(_widget("MainWindow")->window), shot + "-main");
                run_action(1); // the options dialog
                settle();
                printf("options=%s|%s|%s|%s|%s|%s|%s|%s\n", title("options_dlg"),
                       button_label("opt_game"), button_label("opt_dedicated"),
                       label_text("opts_renderer_label"), label_text("opts_dedicated_title"),
                       button_label("opt_deadzone"), button_label("opts_cancel"),
                       button_label("opts_ok"));
                printf("message=%s|%s\n", title("ok_msgbox"), button_label("ok_msgbox_button"));
                printf("question=%s|%s|%s\n", title("yesno_dlg"),
                       button_label("yesno_yes_button"), button_label("yesno_no_button"));
                if (!shot.empty())
                    save_screenshot(grab(_widget("options_dlg")->window), shot + "-options");
                printf("tip=%s\n", button_tooltip(0));
                // Without a browser the updates button says so, in a message box
                // and on standard error.
                setenv("PATH", "/nonexistent", 1);
                answer_dialogs();
                run_action(2);
            },
            env_for(s, c.lang, c.language, c.scale));
        EXPECT_EQ(r.out, c.expected) << r.err;
        EXPECT_NE(r.err.find(c.error_line), std::string::npos) << r.err;
        remove_tree(s.root);
    }
}

// What the controller legend draws over the main window, in every language
// and at scales up to the 2.61 this screen holds, lies clear of every
// painted button. Screenshots of the German one at 1 and 2 land in the
// build tree's screenshots/.
TEST_F(Translations, TheLegendNeverCoversAPaintedButton)
{
    for (const char *language : {"en", "de", "fr", "es"})
        for (const char *scale : {"1", "1.63", "2", "3"}) {
            SCOPED_TRACE(std::string(language) + " at " + scale);
            LauncherSandbox s = make_launcher_sandbox();
            static std::string shot;
            shot = std::string(language) == "de" && (std::string(scale) == "1" ||
                                                     std::string(scale) == "2")
                       ? std::string("legend-de-") + scale
                       : "";
            ChildResult r = run_in_child(
                [] {
                    show_launcher();
                    GdkPixbuf *plain = grab(backdrop()->window);
                    legend_controllers_changed(1); // as a controller plugged in does
                    settle();
                    GdkPixbuf *with_legend = grab(backdrop()->window);
                    Geometry legend = changed_between(plain, with_legend);
                    printf("legend drawn %d\n", legend.width > 0);
                    for (int i = 0; i < BUTTON_COUNT; i++) {
                        WindowRect b = hotspot_in_window(i);
                        if (legend.x < b.x + b.width && b.x < legend.x + legend.width &&
                            legend.y < b.y + b.height && b.y < legend.y + legend.height)
                            printf("covers %s\n", button_table[i].pictures);
                    }
                    if (!shot.empty())
                        save_window_picture(_widget("MainWindow"), shot);
                    g_object_unref(plain);
                    g_object_unref(with_legend);
                },
                env_for(s, "C.UTF-8", std::string(language) == "en" ? "" : language, scale));
            EXPECT_EQ(r.out, "legend drawn 1\n") << r.err;
            remove_tree(s.root);
        }
}
