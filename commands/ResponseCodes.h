/*
 * Defines each response code once as a constexpr row holding its value, type and description, and
 * the command catalogue's codes() lists refer to these rows. Sharing the rows keeps a code's type
 * and text identical in every command that returns it. Most descriptions join English with French,
 * German and Japanese parts through adjacent literals, and two are English alone.
 */
#pragma once
// The response codes of the device's commands. One entry stands for the same value, type and
// description in every command that returns it; code 8 comes in four variants.
#include "commands/Commands.h"

namespace commands::rc {

// HART DDL response-code types.
enum Type : Int32 {
    Success = 0,
    MiscWarning = 1,
    DataEntryWarning = 2,
    DataEntryError = 3,
    ModeError = 4,
    MiscError = 6,
};

inline constexpr ResponseCodeRow kNoError{0, Success,
    "No specific error" "|fr|Pas d'erreur spécifique" "|de|Kein spez.Fehler" "|kt|tokuteino era-ha arimasenn"};
inline constexpr ResponseCodeRow kInvalidSelection{2, DataEntryError,
    "Invalid selection" "|fr|Mauvaise sélection" "|de|Ungültige Wahl" "|kt|mukouna senntakudesu"};
inline constexpr ResponseCodeRow kTooHigh{3, DataEntryError,
    "Value was too high" "|fr|Val trop haute" "|de|Wert war zu hoch" "|kt|suutiga takasugimasu"};
inline constexpr ResponseCodeRow kTooLow{4, DataEntryError,
    "Value was too low" "|fr|Val trop basse" "|de|Wert w.z.niedrig" "|kt|suutiga hikusugimasu"};
inline constexpr ResponseCodeRow kTooFewBytes{5, MiscError,
    "Too few data bytes received" "|fr|Trop peu d'octets reçus"
    "|de|Zu wenig Datenbytes empfang" "|kt|tadasiku tuusinnsaremasenndesita"};
inline constexpr ResponseCodeRow kDeviceError{6, MiscError,
    "Field device specific error" "|fr|Erreur spécifique instrument"
    "|de|Feldgeräte-spez.Fehler" "|kt|fwi-rudodebaisu era-"};
inline constexpr ResponseCodeRow kWriteProtected{7, ModeError,
    "In write protect mode" "|fr|En mode protection d'écriture" "|de|Schreibschutz aktiv" "|kt|kakikomikinnsi mo-do"};
// Value 8 has four variants that differ in type or text. For example, read_pv uses kUpdateFail and
// command 48 uses kUpdateInProgress. Since values in a list must strictly ascend, each command can
// hold only one variant.
inline constexpr ResponseCodeRow kUpdateFail{8, DataEntryWarning,
    "Update fail" "|fr|La mise à jour a échoué" "|de|Fehlerbehebung" "|kt|altupude-toni siltupaisimasita"};
inline constexpr ResponseCodeRow kUpdateInProgress{8, DataEntryWarning,
    "Update In progress" "|fr|Mise à jour en cours" "|de|Aktualis.in Arbeit" "|kt|altupude-to ziltukoutyuudesu"};
// This variant is MiscWarning with all four languages, used by write_pv_damping_value.
inline constexpr ResponseCodeRow kSetToNearest{8, MiscWarning,
    "Set to nearest possible value" "|fr|Prend la plus proche val possible"
    "|de|Auf nächstmögl.Wert gesetzt" "|kt|tikai ataini seltutosimasu"};
// This variant has English text only and is a DataEntryWarning, unlike kSetToNearest. It is used
// only by write_unit_parameter.
inline constexpr ResponseCodeRow kSetToNearestEnglish{8, DataEntryWarning, "Set to nearest possible value"};
inline constexpr ResponseCodeRow kInvalidValueSelection{9, DataEntryError, "Invalid value selection"};
inline constexpr ResponseCodeRow kMultidrop{11, ModeError,
    "In multidrop mode" "|fr|En mode multipoint" "|de|Multikommunikat." "|kt|marutidoroltupu mo-doni naltuteimasu"};
// At value 16 this is the highest code, so it sits last in every list that includes it.
inline constexpr ResponseCodeRow kAccessRestricted{16, ModeError,
    "Access restricted" "|fr|Accès limité" "|de|Zugriff eingeschr" "|kt|siyouseigennsareteimasu"};

}  // namespace commands::rc
