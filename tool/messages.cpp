/*
 * Picks the user's language from the platform's primary language id and returns short-key help and
 * run texts in German, English or Spanish, using English for any other language. Nothing is
 * cached: every lookup asks the platform again, so a change of language shows at the next call.
 */
#include "tool/messages.h"

#include "platform/language.h"

namespace {

// German, English, Spanish of the ids 1 to 16.
const char *const messageTable[16][3] = {
    {"Velmora Kurzbefehle:\n",
     "Velmora Short-keys:\n",
     "Velmora Short-keys:\n"},
    {"LMausTaste: Punkt in aktive Polylinie einfügen\n",
     "LMouseButton: Insert point into active poly line\n",
     "BotónIzq: Insertar punto en la lista de puntos activa\n"},
    {"Alt + LMausTaste: Polylinie aktivieren\n",
     "Alt + LMouseButton: Activate nearest poly line\n",
     "Alt + BotónIzq: Activar la lista de puntos más cercana\n"},
    {"Alt + RMausTaste: Punkt aus Polylinie löschen\n",
     "Alt + RMouseButton: Delete point of poly line\n",
     "Alt + BotónDch: Borrar punto de lista de puntos\n"},
    {"Löschen: Aktive Polylinie löschen\n",
     "Delete: Deletes active poly line\n",
     "Supr: Borrar la lista de puntos activa\n"},
    {"C + LMausTaste: Neue Polylinie beginnen\n",
     "C + LMouseButton: Create new poly line\n",
     "C + BotónIzq: Crear una nueva lista de puntos nueva\n"},
    {"D + LMausTaste: Neuen Punkt erzeugen und mit dem angewählten verschmelzen\n",
     "D + LMouseButton: Create new point and join with the selected point\n",
     "D + BotónIzq: Crear un nuevo punto y juntar con el punto seleccionado\n"},
    {"A + LMausTaste: Zwei Polylinien verbinden\n",
     "A + LMouseButton: Join two poly lines\n",
     "A + BotónIzq: Juntar dos lista de puntos\n"},
    {"X + LMausTaste: Polylinien trennen\n",
     "X + LMouseButton: Split a poly line\n",
     "X + BotónIzq: Separar lista de puntos\n"},
    {"V + LMausTaste: Aktuelle Polylinie beenden und neue Liste beginnen\n",
     "V + LMouseButton: Terminate current and start a new poly line\n",
     "V + BotónIzq: Acabar la actual y empezar una nueva polilínea\n"},
    {"T + LMausTaste: Punkt in aktive und ausgewählte Polylinie einfügen\n",
     "T + LMouseButton: Insert point in active poly line and selected poly line\n",
     "T + BotónIzq: Juntar la polilínea actual a la polilínea seleccionada\n"},
    {"Y + LMausTaste: Rotationszentrum setzen\n",
     "Y + LMouseButton: Set centre of Rotation\n",
     "Y + BotónIzq: Definir centro de rotación\n"},
    {"L + LMausTaste: Ausgewählte Polylinie linearisieren\n",
     "L + LMouseButton: Linearise selected poly line\n",
     ""},
    {"Abbrechen",
     "Stop Calculation",
     "Stop Calculation"},
    {"Haut-Berechnung abgebrochen!",
     "Skin computation aborted!",
     "Skin computation aborted!"},
    {"Fertigstellen",
     "Finish",
     "Acabado"},
};

}  // namespace

std::string userLanguageName()
{
    // Only the low ten bits are compared, so sublanguage bits above them do not change the result.
    switch (Platform::userPrimaryLanguage() & 0x3FF) {
    case Platform::LANG_GERMAN:
        return "German";
    case Platform::LANG_ENGLISH:
        return "English";
    case Platform::LANG_SPANISH:
        return "Spanish";
    default:
        return std::string();
    }
}

bool isGermanUser() { return userLanguageName() == "German"; }
bool isSpanishUser() { return userLanguageName() == "Spanish"; }
// Also true when the language is none of the three, matching the English fallback of
// getMessageText and localText.
bool isEnglishUser() { return userLanguageName() == "English" || (!isGermanUser() && !isSpanishUser()); }

std::string getMessageText(int id)
{
    // Ids map to rows id - 1: id 3 reads row 2, the Alt + left button line.
    if (id < 1 || id > 16)
        return std::string();
    const std::string language = userLanguageName();
    // Column 0 is German, 2 is Spanish and 1 is every other language, including an empty name.
    const int column = language == "German" ? 0 : language == "Spanish" ? 2 : 1;
    // The Spanish entry of id 13 is empty, so a Spanish user gets an empty string for that id.
    return messageTable[id - 1][column];
}

const char *localText(const CLocalText &text)
{
    const std::string language = userLanguageName();
    // Each call returns one of the struct's pointers unchanged, so the caller's CLocalText must
    // outlive the use of the result.
    return language == "German" ? text.german : language == "Spanish" ? text.spanish : text.english;
}
