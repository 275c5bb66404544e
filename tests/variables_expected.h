/*
 * Holds the reference data a test checks the variable catalogue against: one table of per-variable
 * attributes, one of enumeration entries and one of bit-enumeration entries. Each table is an
 * inline const std::vector of plain structs built from literals. The tables are keyed by variable
 * name. Every name in kEnumerations and kBitEnumerations also has a row in kVariables, and the
 * number of entries and the largest value in each list equal that row's entries and maxValue.
 * Nothing here changes at run time, and as C++17 inline variables the tables exist once for every
 * translation unit that includes the header.
 */
#pragma once
// Expected attributes of the variables, written down from the device description independently
// of the component's catalogue. Rule-dependent attributes are those under the state that
// VariableCatalogue sets (service_index 0, linearization_mode 0, format 1, simulation_mode 2,
// security_locking 0).
#include <vector>

namespace variables_test {

// One row per catalogue variable. The pointer fields point at string literals, so a row owns
// nothing and stays valid for the whole program. An absent attribute is marked by nullptr, "-" or
// -1, depending on the field, so a test has to check for that marker before it compares values.
struct ExpectedVariable {
    // Key that ties the row to the catalogue and to the enumeration tables below; each name used
    // in kEnumerations or kBitEnumerations occurs here as well.
    const char* name;
    // Two shapes occur: text opening with "|en|" and text opening with a bare default section
    // followed by "|de|" and so on. Padding inside sections is kept, e.g. measured_parameter's
    // "MEASURED VALUE    " keeps its four trailing spaces, so compare the full string. Only the
    // code-table rows from unique_device_type_code down to comm_status carry nullptr.
    const char* label;  // the whole text; nullptr: no label
    // Compare element by element, not as a set. level_damping has {0, 2} and micro_factor has {2,
    // 0}, the same members in opposite order. The xmtr_specific_status rows have {8, 10, 9} while
    // device_status has {7, 9, 10}.
    std::vector<int> classes;  // in the order in which they are set
    // Values used in the table are "read", "write", "read, write" and "-". The combined form has a
    // comma and one space, so the comparison has to be exact text.
    const char* handling;  // "-": no handling group
    // Set on four rows only: percent_range "%", level_damping and delay_time "s", and
    // output_current "mA". Every other row has nullptr.
    const char* unit;
    // Compared as a plain integer. In this table, rows with entries other than -1 have kind 4 or
    // 5, rows with display and edit formats have kind 0 or 3, and kinds 6, 8 and 11 have neither.
    int kind;
    // -1 appears on every kind 0 row and on no other. Among kind 4 rows the only size 2 is
    // __QBX__StaticAvailTime, whose largest value, 3600, does not fit in one byte. Strings carry
    // their lengths here, e.g. tag 8, descriptor 16, message 32.
    int size;  // -1: not set
    // Format text is kept as written, some with a leading "%" ("%G") and some without ("6.1f",
    // "01u"), so compare it literally rather than normalising it. It is non-null on every kind 0
    // or 3 row and nullptr on all others.
    const char* display;  // float and unsigned only
    // Non-null on the same rows as display, but it can differ from it. percent_range displays
    // "6.1f" and edits "%G"; xy_table_Y displays "6.3f" and edits "10.3f".
    const char* edit;
    // A type tag, one space, then the value, all as text, e.g. "I2 -19999". The two limits of one
    // row can carry different tags: micro_factor has min "R8 0.01" and max "I2 1". So the tag is
    // part of the expected value, and "R8 1" would not match "I2 1".
    const char* min;  // "I2 v" / "R8 v"; nullptr: no limit
    // Independent of min. universal_revision, transmitter_revision and software_revision have max
    // "I2 253" with min nullptr, so a null limit on one side says nothing about the other.
    const char* max;
    // For a row with a list below, this equals the length of that list. comm_status gives 5, for
    // masks 2, 8, 16, 32 and 64. Rows such as units_code (132) or material_code (33) have no list
    // in this header, because their code tables come from the tsv files.
    int entries;  // entries or bits; -1: none
    // The largest value, not the last one stored. output_transfer_function stores 240, 4, 241,
    // 242, 243, 0, giving 243 although the last entry is 0; burst_mode_select stores 1, 0, giving
    // 1. For bit enumerations it is the highest mask, e.g. 128 for device_status. It is -1 exactly
    // where entries is -1.
    int maxValue;  // MaxEnumValue or MaxBitValue
    // Names are used as they stand. They are set only on xy_table_index_1, xy_table_X, xy_table_Y,
    // vmax and the rows from service_index through service_locking; every other row has nullptr.
    const char* action;
};

// Each braced row fills ExpectedVariable's fields by position in declaration order. Adding,
// removing or reordering a field therefore means editing every row, or values land in the wrong
// field, or the build fails on a type mismatch. The vector is built during dynamic initialization
// from these literals.
inline const std::vector<ExpectedVariable> kVariables = {
    {"plausibility_mode", "|en|PLAUSIBILITY|de|PLAUSIBILITAET|fr|PLAUSIBILITE|it|PLAUSIBILITA", {11}, "read, write", nullptr, 4, 1, nullptr, nullptr, nullptr, nullptr, 2, 1, nullptr},
    {"unique_device_type_code", nullptr, {7}, "-", nullptr, 4, 1, nullptr, nullptr, nullptr, nullptr, 3, 254, nullptr},
    {"rosemount_model_code", nullptr, {12}, "-", nullptr, 4, 1, nullptr, nullptr, nullptr, nullptr, 16, 20, nullptr},
    {"rosemount_analytical_model_code", nullptr, {12}, "-", nullptr, 4, 1, nullptr, nullptr, nullptr, nullptr, 4, 11, nullptr},
    {"kayray_model_code", nullptr, {12}, "-", nullptr, 4, 1, nullptr, nullptr, nullptr, nullptr, 3, 15, nullptr},
    {"micro_motion_model_code", nullptr, {12}, "-", nullptr, 4, 1, nullptr, nullptr, nullptr, nullptr, 2, 21, nullptr},
    {"units_code", nullptr, {12}, "-", nullptr, 4, 1, nullptr, nullptr, nullptr, nullptr, 132, 253, nullptr},
    {"transfer_function_code", nullptr, {12}, "-", nullptr, 4, 1, nullptr, nullptr, nullptr, nullptr, 12, 253, nullptr},
    {"material_code", nullptr, {12}, "-", nullptr, 4, 1, nullptr, nullptr, nullptr, nullptr, 33, 253, nullptr},
    {"alarm_selection_code", nullptr, {12}, "-", nullptr, 4, 1, nullptr, nullptr, nullptr, nullptr, 7, 253, nullptr},
    {"write_protect_code", nullptr, {12}, "-", nullptr, 4, 1, nullptr, nullptr, nullptr, nullptr, 6, 253, nullptr},
    {"company_identification_code", nullptr, {12}, "-", nullptr, 4, 1, nullptr, nullptr, nullptr, nullptr, 79, 253, nullptr},
    {"burst_mode_control_code", nullptr, {12}, "-", nullptr, 4, 1, nullptr, nullptr, nullptr, nullptr, 6, 253, nullptr},
    {"physical_signaling_codes", nullptr, {12}, "-", nullptr, 4, 1, nullptr, nullptr, nullptr, nullptr, 3, 2, nullptr},
    {"flag_assignment", nullptr, {12}, "-", nullptr, 4, 1, nullptr, nullptr, nullptr, nullptr, 3, 4, nullptr},
    {"operating_mode_code", nullptr, {8}, "-", nullptr, 4, 1, nullptr, nullptr, nullptr, nullptr, 1, 0, nullptr},
    {"analog_output_numbers_code", nullptr, {12}, "-", nullptr, 4, 1, nullptr, nullptr, nullptr, nullptr, 4, 4, nullptr},
    {"response_code", nullptr, {12, 10}, "-", nullptr, 4, 1, nullptr, nullptr, nullptr, nullptr, 1, 0, nullptr},
    {"comm_status", nullptr, {7, 9, 10}, "-", nullptr, 5, 1, nullptr, nullptr, nullptr, nullptr, 5, 64, nullptr},
    {"device_status", "Device status|de|Gerätestatus", {7, 9, 10}, "read", nullptr, 5, 1, nullptr, nullptr, nullptr, nullptr, 8, 128, nullptr},
    {"manufacturer_id", "Manufacturer|fr|Fabricant|de|Hersteller|kt|me-ka-", {7}, "read", nullptr, 4, 1, nullptr, nullptr, nullptr, nullptr, 1, 17, nullptr},
    {"device_type", "Model|fr|Type d'instrument|de|Gerätetyp|kt|moderu", {7}, "read", nullptr, 4, 1, nullptr, nullptr, nullptr, nullptr, 1, 12, nullptr},
    {"request_preambles", "Num req preams|fr|Nbr préamb requis|de|Anz.ben.Einleit.|kt|puriannburusuu", {7}, "read", nullptr, 3, 1, "%G", "%G", "I2 2", "I2 20", -1, -1, nullptr},
    {"universal_revision", "Universal rev|fr|Indice universel|de|Universal Rev.|kt|yuniba-saru rebizyonn", {7}, "read", nullptr, 3, 1, "%G", "%G", nullptr, "I2 253", -1, -1, nullptr},
    {"transmitter_revision", "Fld dev rev|fr|Indice instrument|de|Feldgeräte Rev.|kt|fwi-rudodebaisu rebizyonn", {7}, "read", nullptr, 3, 1, "%G", "%G", nullptr, "I2 253", -1, -1, nullptr},
    {"software_revision", "Software rev|fr|Indice logiciel|de|Software Rev.|kt|sohutowhea rebizyonn", {8}, "read", nullptr, 3, 1, "%G", "%G", nullptr, "I2 253", -1, -1, nullptr},
    {"hardware_revision", "Hardware rev|fr|Indice matériel|de|Hardware Rev.|kt|ha-dowhea rebizyonn", {8}, "read", nullptr, 3, 1, "%G", "%G", nullptr, nullptr, -1, -1, nullptr},
    {"physical_signaling_code", "Physicl signl code|fr|Code signal phys|de|Code phys.Sign.|kt|fwizikaru sigunaru ko-do", {8}, "read", nullptr, 4, 1, nullptr, nullptr, nullptr, nullptr, 3, 2, nullptr},
    {"device_flags", "Dev flags|fr|Fanions instrument|de|Gerätekennzeichen|kt|debaisu sirusi", {7}, "read", nullptr, 5, 1, nullptr, nullptr, nullptr, nullptr, 3, 4, nullptr},
    {"device_id", "Dev id|fr|Id instrument|de|Gerätebezeichnung|kt|debaisu .b.ID.e.", {7}, "read", nullptr, 3, 3, "%G", "%G", nullptr, nullptr, -1, -1, nullptr},
    {"polling_address", "Poll addr|fr|Adresse|de|Aufrufadresse|kt|po-ru adoresu", {7}, "write", nullptr, 3, 1, "%G", "%G", nullptr, "I2 15", -1, -1, nullptr},
    {"tag", "SET TAG NUMBER|de|MESSTELLE", {8}, "-", nullptr, 8, 8, nullptr, nullptr, nullptr, nullptr, -1, -1, nullptr},
    {"message", "Message|fr|Message|de|Nachricht|kt|meltuse-zi", {8}, "-", nullptr, 8, 32, nullptr, nullptr, nullptr, nullptr, -1, -1, nullptr},
    {"descriptor", "Descriptor|fr|Descripteur|de|Beschreibung|kt|kizyutu", {8}, "-", nullptr, 8, 16, nullptr, nullptr, nullptr, nullptr, -1, -1, nullptr},
    {"date", "Date|fr|Date|de|Datum|kt|hiduke", {8}, "-", nullptr, 11, 3, nullptr, nullptr, nullptr, nullptr, -1, -1, nullptr},
    {"write_protect", "Write protect|fr|Protect en écrit|de|Schreibgeschützt|kt|kakikomikinnsi", {8}, "read", nullptr, 4, 1, nullptr, nullptr, nullptr, nullptr, 6, 253, nullptr},
    {"private_label_distributor", "Distributor|fr|Distributeur|de|Vertreiber|kt|dhisutoribyu-ta-", {8}, "read", nullptr, 4, 1, nullptr, nullptr, nullptr, nullptr, 79, 253, nullptr},
    {"final_assembly_number", "Final asmbly num|fr|Numéro ens final|de|Werknummer|kt|seizoubanngou", {8}, "-", nullptr, 3, 3, "6u", "6u", nullptr, nullptr, -1, -1, nullptr},
    {"xmtr_specific_status_0", "Status group 1|fr|Groupe états 1|de|Zustandsgruppe 1|kt|sute-tasu guru-pu1", {8, 10, 9}, "read", nullptr, 5, 1, nullptr, nullptr, nullptr, nullptr, 8, 128, nullptr},
    {"xmtr_specific_status_1", "Status group 2|fr|Groupe états 2|de|Zustandsgruppe 2|kt|sute-tasu guru-pu2", {8, 10, 9}, "read", nullptr, 5, 1, nullptr, nullptr, nullptr, nullptr, 8, 128, nullptr},
    {"xmtr_specific_status_2", "Status group 3|fr|Groupe états 3|de|Zustandsgruppe 3|kt|sute-tasu guru-pu3", {8, 10, 9}, "read", nullptr, 5, 1, nullptr, nullptr, nullptr, nullptr, 8, 128, nullptr},
    {"xmtr_specific_status_3", "Status group 4|fr|Groupe états 4|de|Zustandsgruppe 4|kt|sute-tasu guru-pu4", {8, 10, 9}, "read", nullptr, 5, 1, nullptr, nullptr, nullptr, nullptr, 8, 128, nullptr},
    {"xmtr_specific_status_4", "Status group 5|fr|Groupe états 5|de|Zustandsgruppe 5|kt|sute-tasu guru-pu5", {8, 10, 9}, "read", nullptr, 5, 1, nullptr, nullptr, nullptr, nullptr, 8, 128, nullptr},
    {"xmtr_specific_status_5", "Status group 6|fr|Groupe états 6|de|Zustandsgruppe 6|kt|sute-tasu guru-pu6", {8, 10, 9}, "read", nullptr, 5, 1, nullptr, nullptr, nullptr, nullptr, 8, 128, nullptr},
    {"response_preambles", "Num resp preams|fr|Nbre préamb req|de|Anz.Antw.Einl.|kt|puriannburusuu", {7}, "write", nullptr, 3, 1, "%G", "%G", nullptr, nullptr, -1, -1, nullptr},
    {"burst_command_number", "Burst option|fr|Option rafale|de|Burst-Option|kt|ba-suto opusyonn", {7}, "write", nullptr, 4, 1, nullptr, nullptr, nullptr, nullptr, 3, 3, nullptr},
    {"burst_mode_select", "Burst mode|fr|Mode rafale|de|Burst-Betriebsart|kt|ba-sutomo-do", {7}, "write", nullptr, 4, 1, nullptr, nullptr, nullptr, nullptr, 2, 1, nullptr},
    {"percent_range", "PERCENT RANGE", {9}, "read", "%", 0, -1, "6.1f", "%G", nullptr, nullptr, -1, -1, nullptr},
    {"output_transfer_function", "Xfer fnctn|fr|Fonct tr|de|Uebertr.funkt.|kt|dennsou taipu", {8}, "read", nullptr, 4, 1, nullptr, nullptr, nullptr, nullptr, 6, 243, nullptr},
    {"sensor_minimum_span", "MIN. SPAN", {8}, "read", nullptr, 0, -1, "6.1f", "%G", nullptr, nullptr, -1, -1, nullptr},
    {"sensor_lower_limit", "LOW SENSOR LIMIT", {8}, "read", nullptr, 0, -1, ".4f", "%G", nullptr, nullptr, -1, -1, nullptr},
    {"sensor_upper_limit", "HIGH SENSOR LIMIT", {8}, "read", nullptr, 0, -1, ".4f", "%G", nullptr, nullptr, -1, -1, nullptr},
    {"sensor_serial_number", "SERIAL-NO. SENS.", {8}, "read", nullptr, 3, 3, "7u", "%G", nullptr, nullptr, -1, -1, nullptr},
    {"format", "FORMAT", {0}, "read", nullptr, 3, 1, "01u", "%G", "I2 0", "I2 4", -1, -1, nullptr},
    {"displayed_unit", "DISPLAYED_UNIT", {8}, "-", nullptr, 4, 1, nullptr, nullptr, nullptr, nullptr, 16, 251, nullptr},
    {"simulation_unit", "SIM_UNIT", {12}, "-", nullptr, 4, 1, nullptr, nullptr, nullptr, nullptr, 17, 251, nullptr},
    {"dist_unit", "DISTANCE_UNIT", {8}, "-", nullptr, 4, 1, nullptr, nullptr, nullptr, nullptr, 4, 251, nullptr},
    {"calibration_unit", "CURR CALIBR UNIT", {8}, "-", nullptr, 4, 1, nullptr, nullptr, nullptr, nullptr, 16, 251, nullptr},
    {"time_unit", "TIME_UNIT", {8}, "read", nullptr, 4, 1, nullptr, nullptr, nullptr, nullptr, 1, 51, nullptr},
    {"current_unit", "CURRENT_UNIT", {8}, "read", nullptr, 4, 1, nullptr, nullptr, nullptr, nullptr, 1, 39, nullptr},
    {"nul_unit_a", "NUL_UNIT_A", {8}, "-", nullptr, 4, 1, nullptr, nullptr, nullptr, nullptr, 1, 251, nullptr},
    {"nul_unit_b", "NUL_UNIT_B", {8}, "-", nullptr, 4, 1, nullptr, nullptr, nullptr, nullptr, 1, 251, nullptr},
    {"dummy_float", "DUMMY_FLOAT", {8}, "read", nullptr, 0, -1, "%G", "%G", nullptr, nullptr, -1, -1, nullptr},
    {"measured_parameter", "|en|MEASURED VALUE    |de|MESSWERT          |fr|MESURE            |it|VALORE MISURATO", {9}, "read", nullptr, 0, -1, "6.1f", "6.1f", "I2 -19999", "I2 19999", -1, -1, nullptr},
    {"empty_value", "|en|EMPTY CALIBRATION |de|ABGLEICH LEER     |fr|ETALONNGE VIDE    |it|CALIBR. DI VUOTO", {2}, "read, write", nullptr, 0, -1, "9.2f", "9.2f", "I2 -19999", "I2 19999", -1, -1, nullptr},
    {"full_value", "|en|FULL CALIBRATION  |de|ABGLEICH VOLL     |fr|ETALONNAGE PLEIN  |it|CALIBR. DI PIENO", {2}, "read, write", nullptr, 0, -1, "9.2f", "9.2f", "I2 -19999", "I2 19999", -1, -1, nullptr},
    {"application", "|en|APPLICATION       |de|ANWENDUNG         |fr|APPLICATION       |it|APPLICAZIONE", {2}, "read, write", nullptr, 4, 1, nullptr, nullptr, nullptr, nullptr, 10, 9, nullptr},
    {"level_damping", "|en|OUTPUT DAMPING    |de|INTEGRATIONSZEIT  |fr|TEMPS INTEGRATION |it|TEMP DE INTEGR.", {0, 2}, "read, write", "s", 0, -1, "3.0f", "3.0f", "I2 0", "I2 255", -1, -1, nullptr},
    {"display_value_at_04_mA", "|en|VALUE FOR 4 MA    |de|WERT FUER 4 MA    |fr|VAL. POUR 4MA     |it|VALORE DI 4MA", {2}, "read, write", nullptr, 0, -1, "8.1f", "8.1f", "I2 -19999", "I2 19999", -1, -1, nullptr},
    {"display_value_at_20_mA", "|en|VALUE FOR 20 MA   |de|WERT FUER 20 MA   |fr|VALEUR POUR 20MA  |it|VALORE DI  20MA", {2}, "read, write", nullptr, 0, -1, "8.1f", "8.1f", "I2 -19999", "I2 19999", -1, -1, nullptr},
    {"alarm_selection_code_1", "|en|SAFETY ALARM      |de|AUSG.BEI STOERUNG |fr|SECURITE ALARME   |it|ALLARME DI SICUR.", {2}, "read, write", nullptr, 4, 1, nullptr, nullptr, nullptr, nullptr, 3, 239, nullptr},
    {"fill_distance", "|en|MEAS. DISTANCE    |de|GEMESSENE DISTANZ |fr|DISTANCE MESUREE  |it|DISTANZA MISURATA", {9}, "read", nullptr, 0, -1, "5.2f", "%G", nullptr, nullptr, -1, -1, nullptr},
    {"fill_height", "|en|MEASURED LEVEL    |de|MESSWERT FUELLST. |fr|MESURE NIVEAU     |it|LIVELLO MISURATO", {9}, "read", nullptr, 0, -1, "5.2f", "%G", nullptr, nullptr, -1, -1, nullptr},
    {"linearization_mode", "|en|LINEARIZATION     |de|LINEARISIERUNG    |fr|LINEARISATION     |it|LINEARIZZAZIONE", {2}, "read, write", nullptr, 4, 1, nullptr, nullptr, nullptr, nullptr, 6, 243, nullptr},
    {"xy_table_index_1", "|en|TABLE NO.         |de|TABELLEN NUMMER   |fr|ENTREE NO. ORDRE  |it|TAVOLA NR.", {2}, "read, write", nullptr, 3, 1, "02u", "02u", "I2 1", "I2 30", -1, -1, "post_edit_V2H1"},
    {"xy_table_X", "|en|INPUT LEVEL       |de|EINGABE FUELLSTAND|fr|ENTREE NIVEAU     |it|LIVELLO DI INGR.", {2}, "read", nullptr, 0, -1, "9.3f", "9.3f", "I2 -19999", "I2 19999", -1, -1, "post_edit_V2H2"},
    {"xy_table_Y", "|en|INPUT VOLUME      |de|EINGABE VOLUMEN   |fr|ENTREE VOLUME     |it|VOLUME DI INGR.", {2}, "read", nullptr, 0, -1, "6.3f", "10.3f", "I2 -19999", "I2 19999", -1, -1, "post_edit_V2H3"},
    {"vmax", "|en|VMAX              |de|VMAX              |fr|VMAX              |it|VMAX", {2}, "read, write", nullptr, 0, -1, "10.3f", "10.3f", "I2 -19999", "I2 19999", -1, -1, "post_edit_V2H5"},
    {"echo_suppress", "|en|SUPPR. DET. ECHO  |de|STOERECHOAUSBLEND |fr|ELIM. ECHO PRAS.  |it|SOPPR. ECO SPURIO", {11}, "read, write", nullptr, 4, 1, nullptr, nullptr, nullptr, nullptr, 5, 4, nullptr},
    {"distance_suppress", "|en|SUPPR. DISTANCE   |de|AUSBLEND. DISTANZ |fr|DISTANCE TVG      |it|DIST.SOPPRES.ECHI", {2}, "read, write", nullptr, 0, -1, "9.2f", "9.2f", "I2 -19999", "I2 19999", -1, -1, nullptr},
    {"echo_quality", "|en|ECHO QUALITY      |de|ECHOQUALITAET     |fr|QUALITE ECHO      |it|QUALITA ECO", {9, 10}, "read", nullptr, 3, 1, "3u", "%G", nullptr, nullptr, -1, -1, nullptr},
    {"micro_factor", "|en|MICRO FACTOR      |de|MICRO FAKTOR      |fr|FACTEUR MICRO     |it|FACTORE MICRO", {2, 0}, "read, write", nullptr, 0, -1, "5.3f", "5.3f", "R8 0.01", "I2 1", -1, -1, nullptr},
    {"first_echo", "|en|1.ECHO FACTOR     |de|1.ECHO FAKTOR     |fr|F.R.P.E.          |it|FATTORE ECHO1", {2}, "read, write", nullptr, 4, 1, nullptr, nullptr, nullptr, nullptr, 3, 2, nullptr},
    {"window_suppress", "|en|WINDOW SUPPRESS.  |de|FENSTER AUSBLEND. |fr|FENETRE SUPRESS.  |it|SUPPRESSION", {2, 0}, "read, write", nullptr, 0, -1, "9.2f", "9.2f", nullptr, nullptr, -1, -1, nullptr},
    {"offset", "|en|OFFSET            |de|OFFSET            |fr|OFFSET            |it|OFFSET", {2, 0}, "read, write", nullptr, 0, -1, "9.2f", "9.2f", "I2 -19999", "I2 19999", -1, -1, nullptr},
    {"service_index", "|en|SERVICE LAYER     |de|SERVICE EBENE     |fr|NIVEAU DE SERVICE |it|SERVICE", {11}, "read, write", nullptr, 3, 2, "03u", "03u", "I2 0", "I2 251", -1, -1, "post_edit_V7H0"},
    {"z_distance", "|en|Z-DISTANCE        |de|Z-DISTANZ         |fr|DISTANCE Z        |it|DISTANZA Z", {11}, "read, write", nullptr, 0, -1, "10.3f", "10.3f", "I2 -19999", "I2 19999", -1, -1, "post_edit_V7H1"},
    {"type_of_antenna", "|en|LENGTH OF ANTENNA |de|ANTENNENLAENGE    |fr|LONGEUR D´ANTENNE |it|LUNGH. ANTENNA", {11}, "read, write", nullptr, 0, -1, "10.3f", "10.3f", "I2 -19999", "I2 19999", -1, -1, "post_edit_V7H2"},
    {"module_type", "|en|HF-MODULE TYPE    |de|HF-MODULTYP       |fr|TYPE MODULE HF    |it|TIPO DI MODULO", {11}, "read, write", nullptr, 3, 1, "01u", "01u", "I2 0", "I2 1", -1, -1, "post_edit_V7H3"},
    {"record_tvg", "|en|RECORD TVG        |de|TVG-AUFNAHME      |fr|ENREGISTRER TVG   |it|MEMORIZZAZ. TVG", {11}, "read, write", nullptr, 4, 1, nullptr, nullptr, nullptr, nullptr, 2, 1, "post_edit_V7H4"},
    {"tank_status", "|en|SERVICE DATA      |de|SERVICE DATEN     |fr|SERVICE DATA      |it|DATA SERVIZIO", {11, 9}, "read", nullptr, 0, -1, "9.0f", "9.0f", "I2 0", "I2 19999", -1, -1, "post_edit_V7H5"},
    {"minimum_sn", "|en|SERVICE DATA      |de|SERVICE DATEN     |fr|SERVICE DATA      |it|DATA SERVIZIO", {11}, "read, write", nullptr, 0, -1, "3.0f", "3.0f", "I2 0", "I2 100", -1, -1, "post_edit_V7H6"},
    {"mam_configuration", "|en|SERVICE DATA      |de|SERVICE DATEN     |fr|SERVICE DATA      |it|DATA SERVIZIO", {11}, "read, write", nullptr, 0, -1, "4.0f", "4.0f", "I2 0", "I2 5024", -1, -1, "post_edit_V7H7"},
    {"uncorrected_distance", "|en|SERVICE DATA      |de|SERVICE DATEN     |fr|SERVICE DATA      |it|DATA SERVIZIO", {9, 11}, "read", nullptr, 0, -1, "5.2f", "%G", nullptr, nullptr, -1, -1, "post_edit_V7H8"},
    {"service_locking", "|en|SERVICE LOCKING   |de|SERVICE CODE      |fr|CODE DE SERVICE   |it|CODICE SERVIZIO", {11}, "read, write", nullptr, 3, 2, "04u", "04u", "I2 0", "I2 9999", -1, -1, "post_edit_V7H9"},
    {"current_output_mode", "|en|MIN. CURRENT 4 MA |de|STROMAUSG.MIN 4MA |fr|COURANT MIN.  4MA |it|CORRENTE MIN. 4MA", {4}, "read, write", nullptr, 4, 1, nullptr, nullptr, nullptr, nullptr, 2, 1, nullptr},
    {"select_distance_unit", "|en|SELECT DIST.UNIT  |de|LAENGENEINHEIT    |fr|UNITE DE LONGEUR  |it|SELEZ. UNITA´", {1}, "read, write", nullptr, 4, 1, nullptr, nullptr, nullptr, nullptr, 2, 45, nullptr},
    {"delay_time", "|en|DELAY             |de|VERZOEGERUNG      |fr|DELAIS            |it|DELAY", {2}, "read, write", "s", 3, 2, "3u", "3u", "I2 0", "I2 255", -1, -1, nullptr},
    {"quit_mode", "|en|WITHIN SAFETYDIS. |de|IM SICHERHEITSAB. |fr|EN DIST.DE SECURE.|it|IN DISTANZA SICUR", {11}, "read, write", nullptr, 4, 1, nullptr, nullptr, nullptr, nullptr, 4, 3, nullptr},
    {"diagnostic_code", "|en|DIAGNOSTIC CODE   |de|DIAGNOSE CODE     |fr|DEFAUT INSTANT.   |it|DIAGNOSI ATTUALE", {9, 10}, "read", nullptr, 3, 2, "03u", "%G", nullptr, nullptr, -1, -1, nullptr},
    {"last_diagnostic", "|en|LAST DIAGNOSTIC   |de|LETZT. DIAGN.CODE |fr|DERNIER DEFAUT    |it|DIAGNOSI PRECED", {9, 10}, "read, write", nullptr, 3, 2, "03u", "03u", nullptr, nullptr, -1, -1, nullptr},
    {"instr_and_softw_no", "|en|COM.&SW-VERSION   |de|KOMM.&SW-VERSION  |fr|VERSION COM.& SW  |it|VERSION COM.& SW", {11}, "read", nullptr, 3, 2, "04u", "%G", nullptr, nullptr, -1, -1, nullptr},
    {"instrument_address", "|en|INSTRUMENT ADDR.  |de|GERAETEADRESSE    |fr|ADRE INSTRUMENT   |it|INDIRIZZO STRUM.", {7}, "read, write", nullptr, 3, 1, "02u", "02u", "I2 0", "I2 15", -1, -1, nullptr},
    {"default_values", "|en|DEFAULT VALUES    |de|WERKSWERTE        |fr|VAL. PAR DEFAUT   |it|VALORI INIZIALI", {11}, "read, write", nullptr, 3, 2, "04u", "04u", "I2 0", "I2 9999", -1, -1, nullptr},
    {"simulation_mode", "|en|SIMULATION        |de|SIMULATION        |fr|SIMULATION        |it|SIMULAZIONE", {11}, "read, write", nullptr, 4, 1, nullptr, nullptr, nullptr, nullptr, 4, 3, nullptr},
    {"simulation_value", "|en|SIM. VALUE        |de|SIM. MESSWERT     |fr|SIMUL. MESURE     |it|SIM. VALORE", {9}, "read, write", nullptr, 0, -1, "8.3f", "8.3f", "I2 -19999", "I2 19999", -1, -1, nullptr},
    {"output_current", "|en|CURRENT           |de|STROMANZEIGE      |fr|AFFICH. COURANT   |it|CORRENTE D'USCITA", {9, 4}, "read", "mA", 0, -1, "5.2f", "%G", nullptr, nullptr, -1, -1, nullptr},
    {"security_locking", "|en|SECURITY LOCKING  |de|VERRIEGELUNG      |fr|VERROUILLAGE      |it|BLOCCO SICUREZA", {11}, "read, write", nullptr, 3, 2, "04u", "04u", nullptr, nullptr, -1, -1, nullptr},
    {"unit_after_lin", "|en|UNIT AFTER LIN    |de|EINH. NACH LIN.   |fr|UNITE APRES LIN.  |it|UNITA´ DOPO LIN.", {2}, "read, write", nullptr, 4, 1, nullptr, nullptr, nullptr, nullptr, 14, 251, nullptr},
    {"variable_array_index", "VARIABLE_ARRAY_INDEX", {12}, "-", nullptr, 6, 1, nullptr, nullptr, nullptr, nullptr, -1, -1, nullptr},
    {"format_table_index", "FORMAT_TABLE_INDEX", {12}, "-", nullptr, 6, 1, nullptr, nullptr, nullptr, nullptr, -1, -1, nullptr},
    {"__QBX__PatchRev", "Patch Rev.", {12}, "read", nullptr, 4, 1, nullptr, nullptr, nullptr, nullptr, 1, 0, nullptr},
    {"__QBX__DynAvailTime", "Dynamic Parameter Refresh|de|Aktualisierung dynamischer Parameter", {12}, "-", nullptr, 4, 1, nullptr, nullptr, nullptr, nullptr, 6, 60, nullptr},
    {"__QBX__StaticAvailTime", "Static Parameter Refresh|de|Aktualisierung statischer Parameter", {12}, "-", nullptr, 4, 2, nullptr, nullptr, nullptr, nullptr, 7, 3600, nullptr},
    {"__QBX__RefreshOnConnect", "Refresh on Connect|de|Aktualisierung beim Verbindungsaufbau", {12}, "-", nullptr, 4, 1, nullptr, nullptr, nullptr, nullptr, 2, 1, nullptr},
    {"__QBX__InterfaceVersion", "Interface Version", {12}, "-", nullptr, 4, 1, nullptr, nullptr, nullptr, nullptr, 3, 252, nullptr},
};

// One entry of an enumeration. value is the entry's number, not its position in the list.
struct ExpectedEntry {
    // Repeats across lists with different meanings: 0 is "Linear" in output_transfer_function and
    // "LINEAR" in linearization_mode, and 251 is a run of spaces in displayed_unit but "none" in
    // nul_unit_a. So look entries up per enumeration, never globally.
    int value;
    // Case and spelling are kept exactly as the device description has them. The labels in
    // kVariables keep their padding, while these texts have it removed.
    const char* text;  // the default-language text (English section without its padding)
    // An empty string, never nullptr, marks "no help". Only some code-table entries carry help,
    // e.g. transfer_function_code value 1 has text "Sq root" and help "Square root". write_protect
    // repeats write_protect_code's values and texts with every help left empty.
    const char* help;
};

// One enumeration's stored entries. Its entry count and largest value equal the entries and
// maxValue of the kVariables row with the same name.
struct ExpectedEnumeration {
    // Matches a kVariables name exactly, including the odd "__QBX__" prefixed ones, which are used
    // as they stand.
    const char* name;
    // Not sorted by value: displayed_unit begins 45, 44, 57, and __QBX__RefreshOnConnect stores 1
    // before 0. Compare position by position against the catalogue's stored order.
    std::vector<ExpectedEntry> entries;  // in the order stored
};

// Every enumeration written out by the device description (the HART code tables are read from
// their tsv files). Borrowed entries show the source's text, with empty help.
inline const std::vector<ExpectedEnumeration> kEnumerations = {
    {"plausibility_mode", {{0, "OFF", ""}, {1, "ON", ""}}},
    {"unique_device_type_code", {{0, "ASCII Term", ""}, {253, "Spcl", ""}, {254, "Expansion", ""}}},
    {"rosemount_model_code", {{1, "3051", ""}, {2, "3044 Temp", ""}, {3, "1151", ""}, {4, "Magmeter", ""}, {5, "2001", ""}, {6, "3051C", ""}, {11, "3001L HTG", ""}, {12, "Mag HS", ""}, {13, "3044C Temp", ""}, {14, "3001C HTG", ""}, {15, "3051C LP", ""}, {16, "Vortex", ""}, {17, "3201 SAM", ""}, {18, "1152", ""}, {19, "3202 SAM", ""}, {20, "3001S HTG", ""}}},
    {"rosemount_analytical_model_code", {{6, "2081 pH", ""}, {7, "2081 Cond", ""}, {10, "2054 pH", ""}, {11, "2054 Cond", ""}}},
    {"kayray_model_code", {{8, "4050", ""}, {9, "3680 Dens", ""}, {15, "3280 Steam qual", ""}}},
    {"micro_motion_model_code", {{7, "9712 Mass flo", ""}, {21, "9739 Mass flo", ""}}},
    {"transfer_function_code", {{0, "Linear", "Linear"}, {1, "Sq root", "Square root"}, {2, "Sq root to 3rd powr", "Square Root to the Third Power"}, {3, "Sq root to 5th powr", "Square Root to the Fifth Power"}, {4, "Spcl curve", "Special curve"}, {231, "Sq root+ spcl curve", "Square Root Plus Special Curve"}, {232, "Sq R to 3rd P+SCurv", "Square Root to the Third Power Plus Special Curve"}, {233, "Sq R to 5th P+SC", "Square Root to the Fifth Power Plus Special Curve"}, {250, "Not used", ""}, {251, "None", ""}, {252, "Unknown", ""}, {253, "Spcl", ""}}},
    {"alarm_selection_code", {{0, "Hi", "High"}, {1, "Lo", "Low"}, {239, "Hold last out valu", "Hold Last Output Value"}, {250, "Not used", ""}, {251, "None", ""}, {252, "Unknown", ""}, {253, "Spcl", ""}}},
    {"write_protect_code", {{0, "No", "Not Write Protected"}, {1, "Yes", "Write Protected"}, {250, "Not used", ""}, {251, "None", ""}, {252, "Unknown", ""}, {253, "Spcl", ""}}},
    {"burst_mode_control_code", {{0, "Off", ""}, {1, "On", ""}, {250, "Not used", ""}, {251, "None", ""}, {252, "Unknown", ""}, {253, "Spcl", ""}}},
    {"physical_signaling_codes", {{0, "Bell 202 current", ""}, {1, "Bell 202 voltage", ""}, {2, "RS-485", ""}}},
    {"flag_assignment", {{1, "Multisnsr dev", "Multi Sensor Field Device"}, {2, "Command #39, EEPROM cntrl, required", ""}, {4, "Protocol bridge dev", ""}}},
    {"operating_mode_code", {{0, "Normal", ""}}},
    {"analog_output_numbers_code", {{1, "AO1", "Analog Output 1"}, {2, "AO2", "Analog Output 2"}, {3, "AO3", "Analog Output 3"}, {4, "AO4", "Analog Output 4"}}},
    {"response_code", {{0, "Success", ""}}},
    {"manufacturer_id", {{17, "Orvane", ""}}},
    {"device_type", {{12, "QTR23*", ""}}},
    {"physical_signaling_code", {{0, "Bell 202 current", ""}, {1, "Bell 202 voltage", ""}, {2, "RS-485", ""}}},
    {"write_protect", {{0, "No", ""}, {1, "Yes", ""}, {250, "Not used", ""}, {251, "None", ""}, {252, "Unknown", ""}, {253, "Spcl", ""}}},
    {"burst_command_number", {{1, "PV", ""}, {2, "% range/current", ""}, {3, "Process vars/crnt", ""}}},
    {"burst_mode_select", {{1, "On", ""}, {0, "Off", ""}}},
    {"output_transfer_function", {{240, "LEVEL", ""}, {4, "ACTIVATE TABLE", ""}, {241, "MANUAL", ""}, {242, "SEMIAUTOMATIC", ""}, {243, "CLEAR", ""}, {0, "Linear", ""}}},
    {"displayed_unit", {{45, "m", ""}, {44, "ft", ""}, {57, "%", ""}, {41, "l", ""}, {236, "hl", ""}, {43, "m3", ""}, {244, "dm3", ""}, {245, "cm3", ""}, {112, "ft3", ""}, {40, "us_gal", ""}, {42, "i_gal", ""}, {61, "kg", ""}, {62, "t", ""}, {63, "lb.", ""}, {64, "ton", ""}, {251, "       ", ""}}},
    {"simulation_unit", {{57, "%", ""}, {41, "l", ""}, {236, "hl", ""}, {43, "m3", ""}, {244, "dm3", ""}, {245, "cm3", ""}, {112, "ft3", ""}, {40, "us_gal", ""}, {42, "i_gal", ""}, {61, "kg", ""}, {62, "t", ""}, {63, "lb.", ""}, {64, "ton", ""}, {251, "       ", ""}, {45, "m", ""}, {44, "ft", ""}, {39, "mA", ""}}},
    {"dist_unit", {{45, "m", ""}, {44, "ft", ""}, {250, "", ""}, {251, "", ""}}},
    {"calibration_unit", {{57, "%", ""}, {41, "l", ""}, {236, "hl", ""}, {43, "m3", ""}, {244, "dm3", ""}, {245, "cm3", ""}, {112, "ft3", ""}, {40, "us_gal", ""}, {42, "i_gal", ""}, {61, "kg", ""}, {62, "t", ""}, {63, "lb.", ""}, {64, "ton", ""}, {251, "       ", ""}, {45, "m", ""}, {44, "ft", ""}}},
    {"time_unit", {{51, "s", ""}}},
    {"current_unit", {{39, "mA", ""}}},
    {"nul_unit_a", {{251, "none", ""}}},
    {"nul_unit_b", {{251, "none", ""}}},
    {"application", {{0, "0", ""}, {1, "1", ""}, {2, "2", ""}, {3, "3", ""}, {4, "4", ""}, {5, "5", ""}, {6, "6", ""}, {7, "7", ""}, {8, "8", ""}, {9, "9", ""}}},
    {"alarm_selection_code_1", {{1, "MIN", ""}, {0, "MAX", ""}, {239, "HOLD", ""}}},
    {"linearization_mode", {{240, "LEVEL", ""}, {4, "ACTIVATE TABLE", ""}, {241, "MANUAL", ""}, {242, "SEMIAUTOMATIC", ""}, {243, "CLEAR", ""}, {0, "LINEAR", ""}}},
    {"echo_suppress", {{0, "FACTORY SET", ""}, {1, "CUSTOMER SET", ""}, {2, "UP TO ECHO", ""}, {3, "INCLUSIVE ECHO", ""}, {4, "TO SUPPR.DIST.", ""}}},
    {"first_echo", {{0, "MIN.", ""}, {1, "MEDIUM", ""}, {2, "MAX.", ""}}},
    {"record_tvg", {{0, "CUSTOMER-TVG", ""}, {1, "FACTORY-TVG", ""}}},
    {"current_output_mode", {{0, "OFF", ""}, {1, "ON", ""}}},
    {"select_distance_unit", {{45, "m", ""}, {44, "ft", ""}}},
    {"quit_mode", {{0, "WARNING", ""}, {1, "ALARM", ""}, {2, "SELFHOLDING", ""}, {3, "RESET", ""}}},
    {"simulation_mode", {{0, "OFF", ""}, {1, "LEVEL/DIST.", ""}, {2, "VOLUME", ""}, {3, "CURRENT", ""}}},
    {"unit_after_lin", {{57, "%", ""}, {41, "l", ""}, {236, "hl", ""}, {43, "m3", ""}, {244, "dm3", ""}, {245, "cm3", ""}, {112, "ft3", ""}, {40, "us_gal", ""}, {42, "i_gal", ""}, {61, "kg", ""}, {62, "t", ""}, {63, "lb.", ""}, {64, "ton", ""}, {251, "       ", ""}}},
    {"__QBX__PatchRev", {{0, "P1", ""}}},
    {"__QBX__DynAvailTime", {{0, "No Refresh", ""}, {5, "after 5 sec", ""}, {10, "after 10 sec", ""}, {20, "after 20 sec", ""}, {30, "after 30 sec", ""}, {60, "after 60 sec", ""}}},
    {"__QBX__StaticAvailTime", {{0, "No Refresh", ""}, {120, "after 2 min", ""}, {300, "after 5 min", ""}, {600, "after 10 min", ""}, {1200, "after 20 min", ""}, {1800, "after 30 min", ""}, {3600, "after 60 min", ""}}},
    {"__QBX__RefreshOnConnect", {{1, "Refresh Data Set", ""}, {0, "No Refresh", ""}}},
    {"__QBX__InterfaceVersion", {{252, "unknown", ""}, {0, "PACTware IDL", ""}, {1, "FDT 1.2", ""}}},
};

// One bit of a bit enumeration, with its text and its classification. A row has either a non-empty
// statusFlags or an output other than -1; no row in the table has both or neither.
struct ExpectedBit {
    // A mask value, not a bit index: every value in the table is a power of two from 1 to 128, so
    // 64 is bit 6 counted from zero.
    int bit;
    // English section only, with inner spacing kept, e.g. the runs of spaces between "ERROR:RAM"
    // and "REFER". An empty string appears only on bits whose statusFlags is exactly {15}.
    const char* text;  // English section
    // Compare in order, like classes. device_status bit 64 carries {5, 15}; all comm_status bits
    // carry {0, 9}.
    std::vector<int> statusFlags;
    // Set only on device_status bits 1 and 2 (output 0) and bits 4 and 8 (output 2). Each of those
    // rows has empty statusFlags.
    int output;  // -1: no output class
    // Never both true in the table. A true value appears only on the four device_status rows with
    // an output: bit 8 has flag0, and bits 1, 2 and 4 have flag1.
    bool flag0, flag1;
};

// One bit enumeration. The length of bits and its highest mask equal the entries and maxValue of
// the kVariables row with the same name.
struct ExpectedBitEnumeration {
    // One of device_status, comm_status or xmtr_specific_status_0 through _5, each matching a kind
    // 5 row in kVariables.
    const char* name;
    // Listed in ascending mask order in every list here. comm_status leaves out masks 1 and 4, so
    // its list has five rows, not eight. Text is not a key: xmtr_specific_status_2 bits 64 and 128
    // share the same text but have {2, 9} and {2, 10}, so match bits by mask.
    std::vector<ExpectedBit> bits;
};

// The six xmtr_specific_status lists each spell out all eight masks even where the text is empty.
// Their row counts of 8 therefore agree with the entries value of 8 given in kVariables.
inline const std::vector<ExpectedBitEnumeration> kBitEnumerations = {
    {"device_status", {
        {1, "Process applied to the primary variable is outside the operating limits of the field device", {}, 0, false, true},
        {2, "Process applied to the non-primary variable is outside the operating limits of the field device", {}, 0, false, true},
        {4, "Analog output 1 and its digital representation are outside the operating range limits, and not responding to input", {}, 2, false, true},
        {8, "Analog output 1 and its digital representation are in fixed mode, and not responsive to input changes", {}, 2, true, false},
        {16, "Field device has more status available", {13}, -1, false, false},
        {32, "A reset or self test of the field device has occurred, or power has been removed and reapplied", {5}, -1, false, false},
        {64, "A modification has been made to the configuration of the field device", {5, 15}, -1, false, false},
        {128, "Field device has malfunctioned due to a hardware error or failure", {13}, -1, false, false}}},
    {"comm_status", {
        {2, "Buffer overflow", {0, 9}, -1, false, false},
        {8, "Longitudinal parity error", {0, 9}, -1, false, false},
        {16, "Framing error", {0, 9}, -1, false, false},
        {32, "Overrun error", {0, 9}, -1, false, false},
        {64, "Vertical parity error", {0, 9}, -1, false, false}}},
    {"xmtr_specific_status_0", {
        {1, "", {15}, -1, false, false},
        {2, "ERROR:RAM            REFER TO OPERATING   MANUAL               ERROR NO.        111", {0, 10}, -1, false, false},
        {4, "ERROR:ROM            REFER TO OPERATING   MANUAL               ERROR NO.        113", {0, 10}, -1, false, false},
        {8, "ERROR:EEPROM         REFER TO OPERATING   MANUAL               ERROR NO.        114", {0, 10}, -1, false, false},
        {16, "HARDWARE ERROR       REFER TO OPERATING   MANUAL               ERROR NO.        115", {0, 10}, -1, false, false},
        {32, "INITIALIZATION       PLEASE WAIT                               WARNING NO.      103", {7, 8}, -1, false, false},
        {64, "CHECKSUM ERROR       EEPROM DATA          REFER INST. MANUAL   ERROR NO.     101", {0, 10}, -1, false, false},
        {128, "", {15}, -1, false, false}}},
    {"xmtr_specific_status_1", {
        {1, "", {15}, -1, false, false},
        {2, "ANALOG OUTP. ADJUST  REFER TO OPERATING   MANUAL               ERROR NO.        121", {5, 10}, -1, false, false},
        {4, "UP-/DOWN LOAD ACTIVE REFER TO OPERATING   MANUAL               ERROR NO.        106", {7, 9}, -1, false, false},
        {8, "DOWN LOAD ERROR      REFER TO OPERATING   MANUAL               ERROR NO.        116", {0, 10}, -1, false, false},
        {16, "CHECKSUM ERROR       EEPROM DATA          REFER INST. MANUAL   ERROR NO.     110", {0, 10}, -1, false, false},
        {32, "OPERATING MODE       SIMULATION                                WARNING NR.      613", {7, 9}, -1, false, false},
        {64, "MANUAL CURVE         NO. OF LINEARIZATION POINTS < 2           WARNING NO.      604", {5, 9}, -1, false, false},
        {128, "LINEARIZATION        FAILURE              LINEARIZATION POINTS WARNING NO.      602", {5, 9}, -1, false, false}}},
    {"xmtr_specific_status_2", {
        {1, "MANUAL CURVE         NOT COMPLETE         NOT USABLE           ERROR NO.        605", {5, 10}, -1, false, false},
        {2, "HF-MODUL DEFECT      REFER TO OPERATING   MANUAL               ERROR NO.        231", {0, 10}, -1, false, false},
        {4, "ANTENNA-UNIT         DEFECT                                    ERROR NO.        232", {0, 10}, -1, false, false},
        {8, "DEVICE TEST          SERVICE                                   WARNING NR.      621", {2, 9}, -1, false, false},
        {16, "RECORDING TVG        PLEASE WAIT                               WARNING NO.      512", {4, 9}, -1, false, false},
        {32, "SIGNAL               NOT USABLE                                ERROR NO.        641", {2, 10}, -1, false, false},
        {64, "LEVEL WITHIN         SAFETY DISTANCE                           ERROR NO.        643", {2, 9}, -1, false, false},
        {128, "LEVEL WITHIN         SAFETY DISTANCE                           ERROR NO.        643", {2, 10}, -1, false, false}}},
    {"xmtr_specific_status_3", {
        {1, "CURRENT OUT          OF RANGE             REFER TO MANUAL      WARNING NR.      620", {5, 9}, -1, false, false},
        {2, "CHECKSUM ERROR       EEPROM DATA          REFER INST. MANUAL   WARNING NO.     102", {0, 10}, -1, false, false},
        {4, "", {15}, -1, false, false},
        {8, "", {15}, -1, false, false},
        {16, "", {15}, -1, false, false},
        {32, "", {15}, -1, false, false},
        {64, "", {15}, -1, false, false},
        {128, "", {15}, -1, false, false}}},
    {"xmtr_specific_status_4", {
        {1, "", {15}, -1, false, false},
        {2, "", {15}, -1, false, false},
        {4, "", {15}, -1, false, false},
        {8, "", {15}, -1, false, false},
        {16, "", {15}, -1, false, false},
        {32, "", {15}, -1, false, false},
        {64, "", {15}, -1, false, false},
        {128, "", {15}, -1, false, false}}},
    {"xmtr_specific_status_5", {
        {1, "", {15}, -1, false, false},
        {2, "", {15}, -1, false, false},
        {4, "", {15}, -1, false, false},
        {8, "", {15}, -1, false, false},
        {16, "", {15}, -1, false, false},
        {32, "", {15}, -1, false, false},
        {64, "", {15}, -1, false, false},
        {128, "", {15}, -1, false, false}}},
};

}  // namespace variables_test
