/*
 * Holds the compile-time lookup tables that pair the integer codes of device variables with their
 * labels. EnumRow arrays cover single-valued codes, and BitRow arrays cover codes read bit by bit.
 * Unit rows shared by several unit enumerations are written once and concatenated by join, and the
 * order of join's arguments fixes the entry order of the result. Some rows carry no label of their
 * own; instead they name another table in borrowedFrom, and kPrivateLabelDistributor builds one
 * such row for each entry of a HART common table. Labels meant for several languages pack an |en|,
 * |de|, |fr| and |it| section into one string.
 */
#pragma once
// The enumerations and bit enumerations of the variables, entries in the order in which they are stored.
// Code tables of the HART common tables are in HartTables.h.
#include <algorithm>
#include <array>
#include <iterator>

#include "variables/HartTables.h"
#include "variables/Types.h"

namespace variables::enums {

// The entries of `parts`, one after another, joined at compile time.
template <std::size_t... N>
constexpr auto join(const EnumRow (&... parts)[N]) {
    // The size is the fold of the part sizes. With no parts, a unary fold over + has no value and
    // the call does not compile, so join needs at least one part. The {} value-initializes every
    // slot, so EnumRow must be default-constructible in a constant expression; each slot is then
    // overwritten.
    std::array<EnumRow, (N + ...)> entries{};
    // out is the next free slot. The comma fold copies the parts in argument order, and std::copy
    // returns the position just past what it wrote. For join(kSelectDistanceUnit, kUnitAfterLin),
    // the 2 distance rows land in slots 0 and 1, and the 14 rows after them land in slots 2 to 15.
    auto out = entries.begin();
    ((out = std::copy(std::begin(parts), std::end(parts), out)), ...);
    // Returning a std::array keeps the size in the type, so std::size and range loops work on the
    // result as they do on the plain arrays.
    return entries;
}

// Units. The units of a value after linearization (percent, volumes, masses, none) and the units
// of a distance are listed once; the unit enumerations that offer them are joined from them.
inline constexpr EnumRow kUnitAfterLin[] = {
    {57, "%"},
    {41, "l"},
    {236, "hl"},
    {43, "m3"},
    {244, "dm3"},
    {245, "cm3"},
    {112, "ft3"},
    {40, "us_gal"},
    {42, "i_gal"},
    {61, "kg"},
    {62, "t"},
    {63, "lb."},
    {64, "ton"},
    {251, "       "},
};

// kDisplayedUnit, kSimulationUnit and kCalibrationUnit each copy these two rows, so a change here
// reaches all three. kDistUnit repeats m and ft by hand and does not follow.
inline constexpr EnumRow kSelectDistanceUnit[] = {
    {45, "m"},
    {44, "ft"},
};

// Used only by kSimulationUnit, where it is the last row.
inline constexpr EnumRow kCurrentUnit[] = {
    {39, "mA"},
};

// Distance units first: 2 + 14 = 16 rows, with m and ft in slots 0 and 1.
inline constexpr auto kDisplayedUnit = join(kSelectDistanceUnit, kUnitAfterLin);
// Linearized units, then distance, then current: 14 + 2 + 1 = 17 rows, with mA in slot 16.
inline constexpr auto kSimulationUnit = join(kUnitAfterLin, kSelectDistanceUnit, kCurrentUnit);
// Holds the same 16 rows as kDisplayedUnit but with the linearized units first; the two tables
// differ only in order.
inline constexpr auto kCalibrationUnit = join(kUnitAfterLin, kSelectDistanceUnit);

// Each label has one section per language in the order |en|, |de|, |fr|, |it|. Every section but
// the last is padded with spaces to the same width, so keep that padding when editing a word.
// kCurrentOutputMode repeats this table exactly.
inline constexpr EnumRow kPlausibilityMode[] = {
    {0, "|en|OFF               |de|AUS               |fr|ARRET             |it|OFF"},
    {1, "|en|ON                |de|EIN               |fr|MARCHE            |it|ON"},
};

// Only these three codes have labels; any other value finds no row here.
inline constexpr EnumRow kUniqueDeviceTypeCode[] = {
    {0, "ASCII Term"},
    {253, "Spcl"},
    {254, "Expansion"},
};

// Values are unique within each model-code table but not across them. 6 and 11 appear here and in
// the next table, 15 appears here and in the third, and 7 appears in the next and the fourth. A
// lookup must therefore choose the table before the value.
inline constexpr EnumRow kRosemountModelCode[] = {
    {1, "3051"},
    {2, "3044 Temp"},
    {3, "1151"},
    {4, "Magmeter"},
    {5, "2001"},
    {6, "3051C"},
    {11, "3001L HTG"},
    {12, "Mag HS"},
    {13, "3044C Temp"},
    {14, "3001C HTG"},
    {15, "3051C LP"},
    {16, "Vortex"},
    {17, "3201 SAM"},
    {18, "1152"},
    {19, "3202 SAM"},
    {20, "3001S HTG"},
};

// Labels codes 6, 7, 10 and 11 only.
inline constexpr EnumRow kRosemountAnalyticalModelCode[] = {
    {6, "2081 pH"},
    {7, "2081 Cond"},
    {10, "2054 pH"},
    {11, "2054 Cond"},
};

// Labels codes 8, 9 and 15 only.
inline constexpr EnumRow kKayrayModelCode[] = {
    {8, "4050"},
    {9, "3680 Dens"},
    {15, "3280 Steam qual"},
};

// Labels codes 7 and 21 only.
inline constexpr EnumRow kMicroMotionModelCode[] = {
    {7, "9712 Mass flo"},
    {21, "9739 Mass flo"},
};

// Rows with a third string pair a short form, at most 19 characters here, with a longer wording.
// Rows 250 to 253 give only the short form, and the same four rows close this table and the three
// that follow.
inline constexpr EnumRow kTransferFunctionCode[] = {
    {0, "Linear", "Linear"},
    {1, "Sq root", "Square root"},
    {2, "Sq root to 3rd powr", "Square Root to the Third Power"},
    {3, "Sq root to 5th powr", "Square Root to the Fifth Power"},
    {4, "Spcl curve", "Special curve"},
    {231, "Sq root+ spcl curve", "Square Root Plus Special Curve"},
    {232, "Sq R to 3rd P+SCurv", "Square Root to the Third Power Plus Special Curve"},
    {233, "Sq R to 5th P+SC", "Square Root to the Fifth Power Plus Special Curve"},
    {250, "Not used"},
    {251, "None"},
    {252, "Unknown"},
    {253, "Spcl"},
};

// Codes 0, 1 and 239 come before the shared 250–253 rows. kAlarmSelectionCode1 reuses 0, 1 and 239
// without that tail.
inline constexpr EnumRow kAlarmSelectionCode[] = {
    {0, "Hi", "High"},
    {1, "Lo", "Low"},
    {239, "Hold last out valu", "Hold Last Output Value"},
    {250, "Not used"},
    {251, "None"},
    {252, "Unknown"},
    {253, "Spcl"},
};

// kWriteProtect lists these same six values, each borrowed from write_protect_code, so the two
// value lists match row for row.
inline constexpr EnumRow kWriteProtectCode[] = {
    {0, "No", "Not Write Protected"},
    {1, "Yes", "Write Protected"},
    {250, "Not used"},
    {251, "None"},
    {252, "Unknown"},
    {253, "Spcl"},
};

// The same two leading codes as kPlausibilityMode, plus the shared 250–253 rows.
inline constexpr EnumRow kBurstModeControlCode[] = {
    {0, "Off"},
    {1, "On"},
    {250, "Not used"},
    {251, "None"},
    {252, "Unknown"},
    {253, "Spcl"},
};

// kPhysicalSignalingCode borrows these three values in the same order.
inline constexpr EnumRow kPhysicalSignalingCodes[] = {
    {0, "Bell 202 current"},
    {1, "Bell 202 voltage"},
    {2, "RS-485"},
};

// The values are single bits (1, 2, 4), so a value can carry several flags at once. kDeviceFlags
// uses these same three bits. Only the first row has a longer second text.
inline constexpr EnumRow kFlagAssignment[] = {
    {1, "Multisnsr dev", "Multi Sensor Field Device"},
    {2, "Command #39, EEPROM cntrl, required"},
    {4, "Protocol bridge dev"},
};

// A single row: only code 0 has a label.
inline constexpr EnumRow kOperatingModeCode[] = {
    {0, "Normal"},
};

// Numbering starts at 1, one row per output, with no row for 0.
inline constexpr EnumRow kAnalogOutputNumbersCode[] = {
    {1, "AO1", "Analog Output 1"},
    {2, "AO2", "Analog Output 2"},
    {3, "AO3", "Analog Output 3"},
    {4, "AO4", "Analog Output 4"},
};

// A single row: any response code but 0 finds no label here.
inline constexpr EnumRow kResponseCode[] = {
    {0, "Success"},
};

inline constexpr EnumRow kManufacturerId[] = {
    {17, "Orvane"},
};

inline constexpr EnumRow kDeviceType[] = {
    {12, "QTR23*"},
};

// These rows carry only a value and the name of the table that holds the label. The name is a
// string, not a C++ identifier; the values 0 to 2 match kPhysicalSignalingCodes row for row.
inline constexpr EnumRow kPhysicalSignalingCode[] = {
    {.value = 0, .borrowedFrom = "physical_signaling_codes"},
    {.value = 1, .borrowedFrom = "physical_signaling_codes"},
    {.value = 2, .borrowedFrom = "physical_signaling_codes"},
};

// Mirrors the six values of kWriteProtectCode, in the same order.
inline constexpr EnumRow kWriteProtect[] = {
    {.value = 0, .borrowedFrom = "write_protect_code"},
    {.value = 1, .borrowedFrom = "write_protect_code"},
    {.value = 250, .borrowedFrom = "write_protect_code"},
    {.value = 251, .borrowedFrom = "write_protect_code"},
    {.value = 252, .borrowedFrom = "write_protect_code"},
    {.value = 253, .borrowedFrom = "write_protect_code"},
};

// Values start at 1; there is no row for 0.
inline constexpr EnumRow kBurstCommandNumber[] = {
    {1, "PV"},
    {2, "% range/current"},
    {3, "Process vars/crnt"},
};

// On is stored before Off even though its value is larger. Rows keep their stored order and are
// never sorted by value.
inline constexpr EnumRow kBurstModeSelect[] = {
    {1, "On"},
    {0, "Off"},
};

// The first five rows equal those of kLinearizationMode. The last row borrows code 0 from
// transfer_function_code instead of carrying a LINEAR label, so one table mixes its own rows with
// a borrowed one.
inline constexpr EnumRow kOutputTransferFunction[] = {
    {240, "|en|LEVEL             |de|FUELLSTAND        |fr|NIVEAU            |it|LIVELLO"},
    {4, "|en|ACTIVATE TABLE    |de|TABELLE AKTIV     |fr|ACTIVER TABLEAU   |it|ATTIVA TABELLA"},
    {241, "|en|MANUAL            |de|MANUELL           |fr|MANUEL            |it|MANUALE"},
    {242, "|en|SEMIAUTOMATIC     |de|HALBAUTOMATISCH   |fr|SEMI-AUTOMATIQUE  |it|SEMIAUTOMATICO"},
    {243, "|en|CLEAR             |de|LOESCHEN          |fr|EFFACER           |it|CANCELLA"},
    {.value = 0, .borrowedFrom = "transfer_function_code"},
};

// Copied by hand from kSelectDistanceUnit and extended by codes 250 and 251, so it is not part of
// the joined unit tables.
inline constexpr EnumRow kDistUnit[] = {
    {45, "m"},
    {44, "ft"},
    {250, ""},
    {251, ""},
};

inline constexpr EnumRow kTimeUnit[] = {
    {51, "s"},
};

inline constexpr EnumRow kNulUnitA[] = {
    {251, "none"},
};

inline constexpr EnumRow kNulUnitB[] = {
    {251, "none"},
};

// Each label is its value written as one decimal digit, for 0 to 9.
inline constexpr EnumRow kApplication[] = {
    {0, "0"},
    {1, "1"},
    {2, "2"},
    {3, "3"},
    {4, "4"},
    {5, "5"},
    {6, "6"},
    {7, "7"},
    {8, "8"},
    {9, "9"},
};

// Has the codes of kAlarmSelectionCode without its 250–253 tail. 1 is labeled MIN and stored
// before 0, which is labeled MAX.
inline constexpr EnumRow kAlarmSelectionCode1[] = {
    {1, "|en|MIN               |de|MIN               |fr|MIN               |it|MIN"},
    {0, "|en|MAX               |de|MAX               |fr|MAX               |it|MAX"},
    {239, "|en|HOLD              |de|HALTEN            |fr|MAINTIEN          |it|MANTENIMENTO"},
};

// Stored order is 240, 4, 241, 242, 243, 0, so code 0 comes last.
inline constexpr EnumRow kLinearizationMode[] = {
    {240, "|en|LEVEL             |de|FUELLSTAND        |fr|NIVEAU            |it|LIVELLO"},
    {4, "|en|ACTIVATE TABLE    |de|TABELLE AKTIV     |fr|ACTIVER TABLEAU   |it|ATTIVA TABELLA"},
    {241, "|en|MANUAL            |de|MANUELL           |fr|MANUEL            |it|MANUALE"},
    {242, "|en|SEMIAUTOMATIC     |de|HALBAUTOMATISCH   |fr|SEMI-AUTOMATIQUE  |it|SEMIAUTOMATICO"},
    {243, "|en|CLEAR             |de|LOESCHEN          |fr|EFFACER           |it|CANCELLA"},
    {0, "|en|LINEAR            |de|LINEAR            |fr|LINEAIRE          |it|LINEARE"},
};

// Five codes, 0 to 4, with no gaps.
inline constexpr EnumRow kEchoSuppress[] = {
    {0, "|en|FACTORY SET       |de|WERKSEINSTELLUNG  |fr|REGLAGE USINE     |it|IMPOST. FABBRICA"},
    {1, "|en|CUSTOMER SET      |de|KUNDENEINSTELLUNG |fr|REGLAGE CLIENT    |it|IMPOST. CLIENTE"},
    {2, "|en|UP TO ECHO        |de|BIS ZUM ECHO      |fr|JUSQU'A L'ECHO    |it|FINO ALL'ECO"},
    {3, "|en|INCLUSIVE ECHO    |de|INKLUSIVE ECHO    |fr|ECHO INCLUS       |it|ECO INCLUSO"},
    {4, "|en|TO SUPPR.DIST.    |de|BIS AUSBL.DIST.   |fr|JUSQU'A DIST.SUP. |it|FINO DIST.SOPPR."},
};

inline constexpr EnumRow kFirstEcho[] = {
    {0, "|en|MIN.              |de|MIN.              |fr|MIN.              |it|MIN."},
    {1, "|en|MEDIUM            |de|MITTEL            |fr|MOYEN             |it|MEDIO"},
    {2, "|en|MAX.              |de|MAX.              |fr|MAX.              |it|MAX."},
};

// Two codes: 0 for the customer curve and 1 for the factory curve.
inline constexpr EnumRow kRecordTvg[] = {
    {0, "|en|CUSTOMER-TVG      |de|KUNDEN-TVG        |fr|TVG CLIENT        |it|TVG CLIENTE"},
    {1, "|en|FACTORY-TVG       |de|WERKS-TVG         |fr|TVG USINE         |it|TVG FABBRICA"},
};

// Identical rows to kPlausibilityMode.
inline constexpr EnumRow kCurrentOutputMode[] = {
    {0, "|en|OFF               |de|AUS               |fr|ARRET             |it|OFF"},
    {1, "|en|ON                |de|EIN               |fr|MARCHE            |it|ON"},
};

// Codes 0 to 3 in ascending order.
inline constexpr EnumRow kQuitMode[] = {
    {0, "|en|WARNING           |de|WARNUNG           |fr|AVERTISSEMENT     |it|AVVISO"},
    {1, "|en|ALARM             |de|ALARM             |fr|ALARME            |it|ALLARME"},
    {2, "|en|SELFHOLDING       |de|SELBSTHALTEND     |fr|AUTOMAINTIEN      |it|AUTORITENUTA"},
    {3, "|en|RESET             |de|RUECKSETZEN       |fr|REINITIALISER     |it|RESET"},
};

// Codes 0 to 3; 0 is the off state.
inline constexpr EnumRow kSimulationMode[] = {
    {0, "|en|OFF               |de|AUS               |fr|ARRET             |it|OFF"},
    {1, "|en|LEVEL/DIST.       |de|FUELLST./DIST.    |fr|NIVEAU/DIST.      |it|LIVELLO/DIST."},
    {2, "|en|VOLUME            |de|VOLUMEN           |fr|VOLUME            |it|VOLUME"},
    {3, "|en|CURRENT           |de|STROM             |fr|COURANT           |it|CORRENTE"},
};

inline constexpr EnumRow kQbxPatchRev[] = {
    {0, "P1"},
};

// Each value is the refresh interval in seconds, as its label states; 0 is the row labeled No
// Refresh.
inline constexpr EnumRow kQbxDynAvailTime[] = {
    {0, "No Refresh"},
    {5, "after 5 sec"},
    {10, "after 10 sec"},
    {20, "after 20 sec"},
    {30, "after 30 sec"},
    {60, "after 60 sec"},
};

// Values are seconds here too, while labels count minutes: 120 is 2 min and 3600 is 60 min, so a
// label equals its value divided by 60.
inline constexpr EnumRow kQbxStaticAvailTime[] = {
    {0, "No Refresh"},
    {120, "after 2 min"},
    {300, "after 5 min"},
    {600, "after 10 min"},
    {1200, "after 20 min"},
    {1800, "after 30 min"},
    {3600, "after 60 min"},
};

// 1 is stored before 0.
inline constexpr EnumRow kQbxRefreshOnConnect[] = {
    {1, "Refresh Data Set"},
    {0, "No Refresh"},
};

// 252 is stored first, ahead of 0 and 1.
inline constexpr EnumRow kQbxInterfaceVersion[] = {
    {252, "unknown"},
    {0, "PACTware IDL"},
    {1, "FDT 1.2"},
};

// Each row is keyed by one bit of a status byte, from 1 to 128, and all eight bits have a row, so
// one byte can match several rows at once. Only the first four rows give an OutputClassSpec; the
// rest leave it at its default.
inline constexpr BitRow kDeviceStatus[] = {
    {1, "Process applied to the primary variable is outside the operating limits of the field device", {}, OutputClassSpec{0, false, true}},
    {2, "Process applied to the non-primary variable is outside the operating limits of the field device", {}, OutputClassSpec{0, false, true}},
    {4, "Analog output 1 and its digital representation are outside the operating range limits, and not responding to input", {}, OutputClassSpec{2, false, true}},
    {8, "Analog output 1 and its digital representation are in fixed mode, and not responsive to input changes", {}, OutputClassSpec{2, true, false}},
    {16, "Field device has more status available", {13}},
    {32, "A reset or self test of the field device has occurred, or power has been removed and reapplied", {5}},
    {64, "A modification has been made to the configuration of the field device", {5, 15}},
    {128, "Field device has malfunctioned due to a hardware error or failure", {13}},
};

// Only five bits have a row; bits 1 and 4 match no text.
inline constexpr BitRow kCommStatus[] = {
    {2, "Buffer overflow", {0, 9}},
    {8, "Longitudinal parity error", {0, 9}},
    {16, "Framing error", {0, 9}},
    {32, "Overrun error", {0, 9}},
    {64, "Vertical parity error", {0, 9}},
};

// Eight rows, one per bit. Bits 1 and 128 have empty text, and like every empty-text row in these
// status tables they carry {15}. Each language section is made of space-padded segments run
// together, ending with the error or warning number.
inline constexpr BitRow kXmtrSpecificStatus0[] = {
    {1, "", {15}},
    {2, "|en|ERROR:RAM            REFER TO OPERATING   MANUAL               ERROR NO.        111|de|FEHLER:RAM           SIEHE BETRIEBS-      ANLEITUNG            FEHLER NR.       111|fr|ERREUR:RAM           VOIR MANUEL          D'UTILISATION        ERREUR NO.       111|it|ERRORE:RAM           VEDERE MANUALE       OPERATIVO            ERRORE NR.       111", {0, 10}},
    {4, "|en|ERROR:ROM            REFER TO OPERATING   MANUAL               ERROR NO.        113|de|FEHLER:ROM           SIEHE BETRIEBS-      ANLEITUNG            FEHLER NR.       113|fr|ERREUR:ROM           VOIR MANUEL          D'UTILISATION        ERREUR NO.       113|it|ERRORE:ROM           VEDERE MANUALE       OPERATIVO            ERRORE NR.       113", {0, 10}},
    {8, "|en|ERROR:EEPROM         REFER TO OPERATING   MANUAL               ERROR NO.        114|de|FEHLER:EEPROM        SIEHE BETRIEBS-      ANLEITUNG            FEHLER NR.       114|fr|ERREUR:EEPROM        VOIR MANUEL          D'UTILISATION        ERREUR NO.       114|it|ERRORE:EEPROM        VEDERE MANUALE       OPERATIVO            ERRORE NR.       114", {0, 10}},
    {16, "|en|HARDWARE ERROR       REFER TO OPERATING   MANUAL               ERROR NO.        115|de|HARDWARE-FEHLER      SIEHE BETRIEBS-      ANLEITUNG            FEHLER NR.       115|fr|ERREUR MATERIEL      VOIR MANUEL          D'UTILISATION        ERREUR NO.       115|it|ERRORE HARDWARE      VEDERE MANUALE       OPERATIVO            ERRORE NR.       115", {0, 10}},
    {32, "|en|INITIALIZATION       PLEASE WAIT                               WARNING NO.      103|de|INITIALISIERUNG      BITTE WARTEN                              WARNUNG NR.      103|fr|INITIALISATION       PATIENTEZ SVP                             AVERTISS. NO.    103|it|INIZIALIZZAZIONE     ATTENDERE PREGO                           AVVISO NR.       103", {7, 8}},
    {64, "|en|CHECKSUM ERROR       EEPROM DATA          REFER INST. MANUAL   ERROR NO.     101|de|PRUEFSUMMENFEHLER    EEPROM DATEN         SIEHE ANLEITUNG      FEHLER NR.    101|fr|ERREUR CHECKSUM      DONNEES EEPROM       VOIR MANUEL          ERREUR NO.    101|it|ERRORE CHECKSUM      DATI EEPROM          VEDERE MANUALE       ERRORE NR.    101", {0, 10}},
    {128, "", {15}},
};

// Only bit 1 is an empty row here.
inline constexpr BitRow kXmtrSpecificStatus1[] = {
    {1, "", {15}},
    {2, "|en|ANALOG OUTP. ADJUST  REFER TO OPERATING   MANUAL               ERROR NO.        121|de|ABGLEICH STROMAUSG.  SIEHE BETRIEBS-      ANLEITUNG            FEHLER NR.       121|fr|AJUSTAGE SORTIE ANA. VOIR MANUEL          D'UTILISATION        ERREUR NO.       121|it|REGOLAZ. USCITA AN.  VEDERE MANUALE       OPERATIVO            ERRORE NR.       121", {5, 10}},
    {4, "|en|UP-/DOWN LOAD ACTIVE REFER TO OPERATING   MANUAL               ERROR NO.        106|de|UP-/DOWNLOAD AKTIV   SIEHE BETRIEBS-      ANLEITUNG            FEHLER NR.       106|fr|TELECHARGEMENT ACTIF VOIR MANUEL          D'UTILISATION        ERREUR NO.       106|it|UP-/DOWNLOAD ATTIVO  VEDERE MANUALE       OPERATIVO            ERRORE NR.       106", {7, 9}},
    {8, "|en|DOWN LOAD ERROR      REFER TO OPERATING   MANUAL               ERROR NO.        116|de|DOWNLOAD FEHLER      SIEHE BETRIEBS-      ANLEITUNG            FEHLER NR.       116|fr|ERREUR TELECHARGEM.  VOIR MANUEL          D'UTILISATION        ERREUR NO.       116|it|ERRORE DOWNLOAD      VEDERE MANUALE       OPERATIVO            ERRORE NR.       116", {0, 10}},
    {16, "|en|CHECKSUM ERROR       EEPROM DATA          REFER INST. MANUAL   ERROR NO.     110|de|PRUEFSUMMENFEHLER    EEPROM DATEN         SIEHE ANLEITUNG      FEHLER NR.    110|fr|ERREUR CHECKSUM      DONNEES EEPROM       VOIR MANUEL          ERREUR NO.    110|it|ERRORE CHECKSUM      DATI EEPROM          VEDERE MANUALE       ERRORE NR.    110", {0, 10}},
    {32, "|en|OPERATING MODE       SIMULATION                                WARNING NR.      613|de|BETRIEBSART          SIMULATION                                WARNUNG NR.      613|fr|MODE FONCTIONNEMENT  SIMULATION                                AVERTISS. NO.    613|it|MODO OPERATIVO       SIMULAZIONE                               AVVISO NR.       613", {7, 9}},
    {64, "|en|MANUAL CURVE         NO. OF LINEARIZATION POINTS < 2           WARNING NO.      604|de|MANUELLE KENNLINIE   ANZ. LINEARIS.PUNKTE < 2                  WARNUNG NR.      604|fr|COURBE MANUELLE      NB. POINTS DE LIN.   < 2                  AVERTISS. NO.    604|it|CURVA MANUALE        NR. PUNTI LINEARIZZ. < 2                  AVVISO NR.       604", {5, 9}},
    {128, "|en|LINEARIZATION        FAILURE              LINEARIZATION POINTS WARNING NO.      602|de|LINEARISIERUNG       FEHLER               LINEARISIERUNGSPKTE  WARNUNG NR.      602|fr|LINEARISATION        ERREUR               POINTS DE LIN.       AVERTISS. NO.    602|it|LINEARIZZAZIONE      ERRORE               PUNTI LINEARIZZ.     AVVISO NR.       602", {5, 9}},
};

// All eight bits have text, so no row in this table is empty.
inline constexpr BitRow kXmtrSpecificStatus2[] = {
    {1, "|en|MANUAL CURVE         NOT COMPLETE         NOT USABLE           ERROR NO.        605|de|MANUELLE KENNLINIE   NICHT VOLLSTAENDIG   NICHT VERWENDBAR     FEHLER NR.       605|fr|COURBE MANUELLE      INCOMPLETE           INUTILISABLE         ERREUR NO.       605|it|CURVA MANUALE        INCOMPLETA           NON UTILIZZABILE     ERRORE NR.       605", {5, 10}},
    {2, "|en|HF-MODUL DEFECT      REFER TO OPERATING   MANUAL               ERROR NO.        231|de|HF-MODUL DEFEKT      SIEHE BETRIEBS-      ANLEITUNG            FEHLER NR.       231|fr|MODULE HF DEFECTUEUX VOIR MANUEL          D'UTILISATION        ERREUR NO.       231|it|MODULO HF DIFETTOSO  VEDERE MANUALE       OPERATIVO            ERRORE NR.       231", {0, 10}},
    {4, "|en|ANTENNA-UNIT         DEFECT                                    ERROR NO.        232|de|ANTENNENEINHEIT      DEFEKT                                    FEHLER NR.       232|fr|UNITE D'ANTENNE      DEFECTUEUSE                               ERREUR NO.       232|it|UNITA ANTENNA        DIFETTOSA                                 ERRORE NR.       232", {0, 10}},
    {8, "|en|DEVICE TEST          SERVICE                                   WARNING NR.      621|de|GERAETETEST          SERVICE                                   WARNUNG NR.      621|fr|TEST APPAREIL        SERVICE                                   AVERTISS. NO.    621|it|TEST STRUMENTO       SERVIZIO                                  AVVISO NR.       621", {2, 9}},
    {16, "|en|RECORDING TVG        PLEASE WAIT                               WARNING NO.      512|de|TVG-AUFNAHME         BITTE WARTEN                              WARNUNG NR.      512|fr|ENREGISTREMENT TVG   PATIENTEZ SVP                             AVERTISS. NO.    512|it|MEMORIZZAZ. TVG      ATTENDERE PREGO                           AVVISO NR.       512", {4, 9}},
    {32, "|en|SIGNAL               NOT USABLE                                ERROR NO.        641|de|SIGNAL               NICHT VERWENDBAR                          FEHLER NR.       641|fr|SIGNAL               INUTILISABLE                              ERREUR NO.       641|it|SEGNALE              NON UTILIZZABILE                          ERRORE NR.       641", {2, 10}},
    {64, "|en|LEVEL WITHIN         SAFETY DISTANCE                           ERROR NO.        643|de|FUELLSTAND IM        SICHERHEITSABSTAND                        FEHLER NR.       643|fr|NIVEAU DANS          DISTANCE DE SECURITE                      ERREUR NO.       643|it|LIVELLO IN           DISTANZA SICUREZZA                        ERRORE NR.       643", {2, 9}},
    {128, "|en|LEVEL WITHIN         SAFETY DISTANCE                           ERROR NO.        643|de|FUELLSTAND IM        SICHERHEITSABSTAND                        FEHLER NR.       643|fr|NIVEAU DANS          DISTANCE DE SECURITE                      ERREUR NO.       643|it|LIVELLO IN           DISTANZA SICUREZZA                        ERRORE NR.       643", {2, 10}},
};

// Only bits 1 and 2 have text. Bits 4 to 128 stay as empty rows so the table still covers the
// whole byte.
inline constexpr BitRow kXmtrSpecificStatus3[] = {
    {1, "|en|CURRENT OUT          OF RANGE             REFER TO MANUAL      WARNING NR.      620|de|STROMAUSGANG         AUSSERHALB BEREICH   SIEHE ANLEITUNG      WARNUNG NR.      620|fr|SORTIE COURANT       HORS GAMME           VOIR MANUEL          AVERTISS. NO.    620|it|USCITA CORRENTE      FUORI CAMPO          VEDERE MANUALE       AVVISO NR.       620", {5, 9}},
    {2, "|en|CHECKSUM ERROR       EEPROM DATA          REFER INST. MANUAL   WARNING NO.     102|de|PRUEFSUMMENFEHLER    EEPROM DATEN         SIEHE ANLEITUNG      WARNUNG NR.     102|fr|ERREUR CHECKSUM      DONNEES EEPROM       VOIR MANUEL          AVERTISS. NO.   102|it|ERRORE CHECKSUM      DATI EEPROM          VEDERE MANUALE       AVVISO NR.      102", {0, 10}},
    {4, "", {15}},
    {8, "", {15}},
    {16, "", {15}},
    {32, "", {15}},
    {64, "", {15}},
    {128, "", {15}},
};

// Every bit is an empty row carrying {15}.
inline constexpr BitRow kXmtrSpecificStatus4[] = {
    {1, "", {15}},
    {2, "", {15}},
    {4, "", {15}},
    {8, "", {15}},
    {16, "", {15}},
    {32, "", {15}},
    {64, "", {15}},
    {128, "", {15}},
};

// Every bit is an empty row carrying {15}, like kXmtrSpecificStatus4.
inline constexpr BitRow kXmtrSpecificStatus5[] = {
    {1, "", {15}},
    {2, "", {15}},
    {4, "", {15}},
    {8, "", {15}},
    {16, "", {15}},
    {32, "", {15}},
    {64, "", {15}},
    {128, "", {15}},
};

// device_flags: the descriptions of flag_assignment, read at computation time.
inline constexpr BitRow kDeviceFlags[] = {
    {.bit = 1, .borrowedFrom = "flag_assignment"},
    {.bit = 2, .borrowedFrom = "flag_assignment"},
    {.bit = 4, .borrowedFrom = "flag_assignment"},
};

// private_label_distributor: every entry of company_identification_code, in its order.
inline constexpr auto kPrivateLabelDistributor = [] {
    // The size comes from std::size of the HART table, so the row count follows that table without
    // being written here.
    std::array<EnumRow, std::size(hart::kCompanyIdentificationCode)> entries{};
    // Copies only the value of entry i and keeps the index order; the label stays in
    // company_identification_code.
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i] = {.value = hart::kCompanyIdentificationCode[i].value, .borrowedFrom = "company_identification_code"};
    // The trailing () runs the lambda once during constant evaluation, and the result is a
    // std::array like the ones join returns.
    return entries;
}();

}  // namespace variables::enums
