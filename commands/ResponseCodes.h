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

inline constexpr ResponseCodeRow kNoError{0, Success, "No specific error", "Pas d'erreur spécifique", "Kein spez.Fehler",
                                          "tokuteino era-ha arimasenn"};
inline constexpr ResponseCodeRow kInvalidSelection{2, DataEntryError, "Invalid selection", "Mauvaise sélection",
                                                   "Ungültige Wahl", "mukouna senntakudesu"};
inline constexpr ResponseCodeRow kTooHigh{3, DataEntryError, "Value was too high", "Val trop haute", "Wert war zu hoch",
                                          "suutiga takasugimasu"};
inline constexpr ResponseCodeRow kTooLow{4, DataEntryError, "Value was too low", "Val trop basse", "Wert w.z.niedrig",
                                         "suutiga hikusugimasu"};
inline constexpr ResponseCodeRow kTooFewBytes{5, MiscError, "Too few data bytes received", "Trop peu d'octets reçus",
                                              "Zu wenig Datenbytes empfang", "tadasiku tuusinnsaremasenndesita"};
inline constexpr ResponseCodeRow kDeviceError{6, MiscError, "Field device specific error",
                                              "Erreur spécifique instrument", "Feldgeräte-spez.Fehler",
                                              "fwi-rudodebaisu era-"};
inline constexpr ResponseCodeRow kWriteProtected{7, ModeError, "In write protect mode", "En mode protection d'écriture",
                                                 "Schreibschutz aktiv", "kakikomikinnsi mo-do"};
inline constexpr ResponseCodeRow kUpdateFail{8, DataEntryWarning, "Update fail", "La mise à jour a échoué",
                                             "Fehlerbehebung", "altupude-toni siltupaisimasita"};
inline constexpr ResponseCodeRow kUpdateInProgress{8, DataEntryWarning, "Update In progress", "Mise à jour en cours",
                                                   "Aktualis.in Arbeit", "altupude-to ziltukoutyuudesu"};
inline constexpr ResponseCodeRow kSetToNearest{8, MiscWarning, "Set to nearest possible value",
                                               "Prend la plus proche val possible", "Auf nächstmögl.Wert gesetzt",
                                               "tikai ataini seltutosimasu"};
inline constexpr ResponseCodeRow kSetToNearestEnglish{8, DataEntryWarning, "Set to nearest possible value", {}, {}, {}};
inline constexpr ResponseCodeRow kInvalidValueSelection{9, DataEntryError, "Invalid value selection", {}, {}, {}};
inline constexpr ResponseCodeRow kMultidrop{11, ModeError, "In multidrop mode", "En mode multipoint",
                                            "Multikommunikat.", "marutidoroltupu mo-doni naltuteimasu"};
inline constexpr ResponseCodeRow kAccessRestricted{16, ModeError, "Access restricted", "Accès limité",
                                                   "Zugriff eingeschr", "siyouseigennsareteimasu"};

}  // namespace commands::rc
