/*
 * Holds the help texts of the variables as std::string_view constants, each built from adjacent
 * string literals that the compiler joins into one string. The first section is untagged English.
 * Every later section begins with its |xx| tag and runs up to the next tag or the end of the
 * constant. Most texts open with a title ended by a dash, followed by a description. Many
 * constants share their name with a table in variables::enums, but the namespaces keep the two
 * apart.
 */
#pragma once
// Help texts of the variables. The HART universal variables carry the default English text, then
// "|fr|", "|de|" and mostly "|kt|" sections; the host settings an English and a "|de|" section.
#include <string_view>

namespace variables::help {

// Adjacent literals join with nothing in between, so each split literal keeps its space at the
// end. Without it, two words would run together, and a tag is the only thing that ends a section.
// This text ends after |de| and has no |kt| section.
inline constexpr std::string_view kResponseCode =
    "Response Code- Reports the result of the last command received by the Field Device: success, or the reason "
    "why the command was not carried out."
    "|fr|Code réponse- Indique le résultat de la dernière commande reçue par l'instrument: succès, ou la raison "
    "pour laquelle elle n'a pas été exécutée."
    "|de|Antwortcode- Meldet das Ergebnis des letzten vom Feldgerät empfangenen Kommandos: Erfolg oder den Grund, "
    "warum es nicht ausgeführt wurde.";

// Its tags run |fr|, |de|, |kt|, the order that every four-section text in this file follows.
inline constexpr std::string_view kCommStatus =
    "Communication Status- Reports the communication errors that the Field Device detected in the last message "
    "it received from the Master."
    "|fr|Etat communication- Indique les erreurs de communication détectées par l'instrument dans le dernier "
    "message reçu du maître."
    "|de|Kommunikationsstatus- Meldet die Kommunikationsfehler, die das Feldgerät in der zuletzt vom Master "
    "empfangenen Nachricht erkannt hat."
    "|kt|tuusinn sute-tasu- fwi-rudodebaisu ga masuta kara uketotta saigo no meltuse-zi de kennsyutu sita "
    "tuusinn era- wo simesu.";

// Each section is a single literal and restates the title in its own language before the dash.
inline constexpr std::string_view kDeviceStatus =
    "Field Device Status- Summarizes the operating state of the Field Device; sent with every reply."
    "|fr|Etat instrument- Résume l'état de fonctionnement de l'instrument; transmis avec chaque réponse."
    "|de|Gerätestatus- Fasst den Betriebszustand des Feldgeräts zusammen; wird mit jeder Antwort gesendet."
    "|kt|debaisu sute-tasu- fwi-rudodebaisu no dousa zyoutai wo simesu. subete no outou to tomoni okurareru.";

// The namesake of the manufacturer table in variables::enums; here it holds text only, no codes.
inline constexpr std::string_view kManufacturerId =
    "Manufacturer Identification Code- Identifies the manufacturer of the Field Device."
    "|fr|Code fabricant- Identifie le fabricant de l'instrument."
    "|de|Herstellercode- Kennzeichnet den Hersteller des Feldgeräts."
    "|kt|me-ka- .b.ID.e. ko-do- fwi-rudodebaisu no me-ka- wo simesu.";

// The namesake of the device-type table in variables::enums; all four sections are present.
inline constexpr std::string_view kDeviceType =
    "Manufacturer's Device Type- Identifies the model of the Field Device, as defined by its manufacturer."
    "|fr|Type d'instrument- Identifie le modèle de l'instrument, tel que défini par son fabricant."
    "|de|Gerätetyp- Kennzeichnet das Modell des Feldgeräts, wie vom Hersteller festgelegt."
    "|kt|moderu- me-ka- ga sadameta fwi-rudodebaisu no moderu wo simesu.";

// Long sections are split across literals at word boundaries, with the space kept before each
// break.
inline constexpr std::string_view kRequestPreambles =
    "Number of Request Preambles- The least number of preambles that the Master must send before a request to "
    "the Field Device."
    "|fr|Nombre de préambules requis- Nombre minimal de préambules que le maître doit envoyer avant une requête "
    "à l'instrument."
    "|de|Anzahl benötigter Einleitungszeichen- Mindestzahl der Einleitungszeichen, die der Master vor einer "
    "Anfrage an das Feldgerät senden muss."
    "|kt|puriannburusuu- masuta ga yookyuu no mae ni okuru puriannburu no saisyousuu.";

// The first of four revision texts that share one layout: a title, a dash and one sentence per
// language.
inline constexpr std::string_view kUniversalRevision =
    "Universal Command Revision- The revision of the Universal Commands that the Field Device implements."
    "|fr|Indice universel- Indice de révision des commandes universelles que l'instrument met en oeuvre."
    "|de|Universal Revision- Revisionsstand der universellen Kommandos, die das Feldgerät unterstützt."
    "|kt|yuniba-saru rebizyonn- fwi-rudodebaisu ga zissou suru yuniba-saru komanndo no rebizyonn.";

// The same layout as kUniversalRevision, with four sections.
inline constexpr std::string_view kTransmitterRevision =
    "Field Device Revision- The revision of the command set specific to the Field Device."
    "|fr|Indice instrument- Indice de révision des commandes spécifiques à l'instrument."
    "|de|Feldgeräte Revision- Revisionsstand der gerätespezifischen Kommandos des Feldgeräts."
    "|kt|fwi-rudodebaisu rebizyonn- kono debaisu koyuu no komanndo no rebizyonn.";

// The same layout as kUniversalRevision, with four sections.
inline constexpr std::string_view kSoftwareRevision =
    "Software Revision- The revision of the software in the Field Device."
    "|fr|Indice logiciel- Indice de révision du logiciel de l'instrument."
    "|de|Software Revision- Revisionsstand der Software des Feldgeräts."
    "|kt|sohutowhea rebizyonn- fwi-rudodebaisu no sohutowhea no rebizyonn.";

// The last of the four revision texts, with the same four sections.
inline constexpr std::string_view kHardwareRevision =
    "Hardware Revision- The revision of the electronics of the Field Device."
    "|fr|Indice matériel- Indice de révision de l'électronique de l'instrument."
    "|de|Hardware Revision- Revisionsstand der Elektronik des Feldgeräts."
    "|kt|ha-dowhea rebizyonn- fwi-rudodebaisu no ha-dowhea no rebizyonn.";

// The namesake of kPhysicalSignalingCode in variables::enums, which borrows its values from
// physical_signaling_codes.
inline constexpr std::string_view kPhysicalSignalingCode =
    "Physical Signaling Code- The physical layer over which the Field Device communicates."
    "|fr|Code signal physique- Couche physique sur laquelle l'instrument communique."
    "|de|Code phys. Signal- Die physikalische Schicht, über die das Feldgerät kommuniziert."
    "|kt|fwizikaru sigunaru ko-do- fwi-rudodebaisu ga tuusinn suru butsuri reiya-.";

// Ends after |de|; like kResponseCode, it has no |kt| section.
inline constexpr std::string_view kDeviceFlags =
    "Field Device Flags- Describes special features of the Field Device that affect the Data Link Layer."
    "|fr|Fanions instrument- Décrit les particularités de l'instrument qui concernent la couche liaison de "
    "données."
    "|de|Gerätekennzeichen- Beschreibt besondere Merkmale des Feldgeräts, die die Sicherungsschicht betreffen.";

// Four sections, with the English and French ones split over two literals each.
inline constexpr std::string_view kDeviceId =
    "Device Identification Number- A number that, with the manufacturer and the device type, identifies the "
    "Field Device uniquely."
    "|fr|Numéro d'identification- Numéro qui, avec le fabricant et le type, identifie l'instrument de façon "
    "unique."
    "|de|Gerätebezeichnung- Nummer, die zusammen mit Hersteller und Gerätetyp das Feldgerät eindeutig "
    "kennzeichnet."
    "|kt|debaisu .b.ID.e.- me-ka- to moderu to tomoni fwi-rudodebaisu wo yuiitu ni sikibetu suru bangou.";

// Each of its sections spans two literals, except the last.
inline constexpr std::string_view kPollingAddress =
    "Polling Address- The address that identifies the Field Device on a multidrop loop; at 0 the analog output "
    "follows the primary variable."
    "|fr|Adresse- Adresse qui identifie l'instrument sur une boucle multipoint; à 0 la sortie analogique suit "
    "la variable primaire."
    "|de|Aufrufadresse- Adresse des Feldgeräts im Multidrop-Betrieb; bei 0 folgt der Analogausgang der "
    "Primärvariablen."
    "|kt|po-ru adoresu- maruti doroppu de fwi-rudodebaisu wo sikibetu suru adoresu.";

// The first of four free-text help entries: kTag, kMessage, kDescriptor and kDate.
inline constexpr std::string_view kTag =
    "Tag- Text of eight characters that identifies the Field Device in the plant."
    "|fr|Repère- Texte de huit caractères qui identifie l'instrument dans l'installation."
    "|de|Messstelle- Text aus acht Zeichen, der das Feldgerät in der Anlage kennzeichnet."
    "|kt|tagu- puranto de fwi-rudodebaisu wo sikibetu suru 8 mozi no tekisuto.";

// Same shape as kTag, with four sections.
inline constexpr std::string_view kMessage =
    "Message- Text of 32 characters kept in the Field Device for any use by the user."
    "|fr|Message- Texte de 32 caractères mémorisé dans l'instrument, à l'usage de l'utilisateur."
    "|de|Nachricht- Text aus 32 Zeichen, der im Feldgerät zur freien Verwendung gespeichert ist."
    "|kt|meltuse-zi- fwi-rudodebaisu ni kioku sareru 32 mozi no tekisuto.";

// Same shape as kMessage, with four sections.
inline constexpr std::string_view kDescriptor =
    "Descriptor- Text of 16 characters kept in the Field Device for any use by the user."
    "|fr|Descripteur- Texte de 16 caractères mémorisé dans l'instrument, à l'usage de l'utilisateur."
    "|de|Beschreibung- Text aus 16 Zeichen, der im Feldgerät zur freien Verwendung gespeichert ist."
    "|kt|kizyutu- fwi-rudodebaisu ni kioku sareru 16 mozi no tekisuto.";

// Three of its sections span two literals, while the |kt| section is a single short literal.
inline constexpr std::string_view kDate =
    "Date- A date kept in the Field Device for any use by the user, for example the date of the last "
    "calibration."
    "|fr|Date- Date mémorisée dans l'instrument, à l'usage de l'utilisateur, par exemple celle du dernier "
    "étalonnage."
    "|de|Datum- Im Feldgerät gespeichertes Datum zur freien Verwendung, zum Beispiel das der letzten "
    "Kalibrierung."
    "|kt|hiduke- fwi-rudodebaisu ni kioku sareru hiduke.";

// The namesake of kWriteProtect in variables::enums; its sections split across literals like
// kPollingAddress.
inline constexpr std::string_view kWriteProtect =
    "Write Protect- Tells whether the Field Device is write protected; a protected device refuses every command "
    "that writes to it."
    "|fr|Protection en écriture- Indique si l'instrument est protégé en écriture; protégé, il refuse toute "
    "commande d'écriture."
    "|de|Schreibschutz- Zeigt an, ob das Feldgerät schreibgeschützt ist; dann weist es jedes schreibende "
    "Kommando ab."
    "|kt|kakikomikinnsi- fwi-rudodebaisu ga kakikomikinnsi ka dou ka wo simesu.";

// The namesake of kPrivateLabelDistributor, whose rows are built from company_identification_code.
inline constexpr std::string_view kPrivateLabelDistributor =
    "Private Label Distributor- Identifies the company that sells the Field Device under its own name."
    "|fr|Distributeur- Identifie la société qui vend l'instrument sous son propre nom."
    "|de|Vertreiber- Kennzeichnet die Firma, die das Feldgerät unter eigenem Namen vertreibt."
    "|kt|dhisutoribyu-ta- fwi-rudodebaisu wo hannbai suru kaisya wo simesu.";

// Four sections, each of the first three split over two literals.
inline constexpr std::string_view kFinalAssemblyNumber =
    "Final Assembly Number- A number that identifies the materials and electronics of the Field Device; the "
    "manufacturer changes it when they change."
    "|fr|Numéro d'ensemble final- Numéro qui identifie les matériaux et l'électronique de l'instrument; le "
    "fabricant le change avec eux."
    "|de|Werknummer- Nummer, die Werkstoffe und Elektronik des Feldgeräts kennzeichnet; der Hersteller ändert "
    "sie mit ihnen."
    "|kt|seizoubanngou- fwi-rudodebaisu no zairyou to denn-si kairo wo sikibetu suru bangou.";

// The number at the end of the name is the byte number, and the group number is one higher:
// kXmtrSpecificStatus0 is Status Group 1, byte 0. The pattern runs up to kXmtrSpecificStatus5,
// which is group 6, byte 5.
inline constexpr std::string_view kXmtrSpecificStatus0 =
    "Status Group 1- Device-specific conditions that the Field Device reports in byte 0 of its additional "
    "status."
    "|fr|Groupe états 1- Conditions propres à l'instrument, signalées dans l'octet 0 de l'état additionnel."
    "|de|Zustandsgruppe 1- Gerätespezifische Zustände, die das Feldgerät im Byte 0 des erweiterten Status "
    "meldet."
    "|kt|sute-tasu guru-pu1- tuika sute-tasu no .b.0.e. baito me no debaisu koyuu no zyoutai.";

// Group 2, byte 1; the namesake of the bit table kXmtrSpecificStatus1.
inline constexpr std::string_view kXmtrSpecificStatus1 =
    "Status Group 2- Device-specific conditions that the Field Device reports in byte 1 of its additional "
    "status."
    "|fr|Groupe états 2- Conditions propres à l'instrument, signalées dans l'octet 1 de l'état additionnel."
    "|de|Zustandsgruppe 2- Gerätespezifische Zustände, die das Feldgerät im Byte 1 des erweiterten Status "
    "meldet."
    "|kt|sute-tasu guru-pu2- tuika sute-tasu no .b.1.e. baito me no debaisu koyuu no zyoutai.";

// Group 3, byte 2; the namesake of the bit table kXmtrSpecificStatus2.
inline constexpr std::string_view kXmtrSpecificStatus2 =
    "Status Group 3- Device-specific conditions that the Field Device reports in byte 2 of its additional "
    "status."
    "|fr|Groupe états 3- Conditions propres à l'instrument, signalées dans l'octet 2 de l'état additionnel."
    "|de|Zustandsgruppe 3- Gerätespezifische Zustände, die das Feldgerät im Byte 2 des erweiterten Status "
    "meldet."
    "|kt|sute-tasu guru-pu3- tuika sute-tasu no .b.2.e. baito me no debaisu koyuu no zyoutai.";

// Group 4, byte 3; the namesake of the bit table kXmtrSpecificStatus3.
inline constexpr std::string_view kXmtrSpecificStatus3 =
    "Status Group 4- Device-specific conditions that the Field Device reports in byte 3 of its additional "
    "status."
    "|fr|Groupe états 4- Conditions propres à l'instrument, signalées dans l'octet 3 de l'état additionnel."
    "|de|Zustandsgruppe 4- Gerätespezifische Zustände, die das Feldgerät im Byte 3 des erweiterten Status "
    "meldet."
    "|kt|sute-tasu guru-pu4- tuika sute-tasu no .b.3.e. baito me no debaisu koyuu no zyoutai.";

// Group 5, byte 4; the namesake of the bit table kXmtrSpecificStatus4.
inline constexpr std::string_view kXmtrSpecificStatus4 =
    "Status Group 5- Device-specific conditions that the Field Device reports in byte 4 of its additional "
    "status."
    "|fr|Groupe états 5- Conditions propres à l'instrument, signalées dans l'octet 4 de l'état additionnel."
    "|de|Zustandsgruppe 5- Gerätespezifische Zustände, die das Feldgerät im Byte 4 des erweiterten Status "
    "meldet."
    "|kt|sute-tasu guru-pu5- tuika sute-tasu no .b.4.e. baito me no debaisu koyuu no zyoutai.";

// Group 6, byte 5, the last of the status-group texts.
inline constexpr std::string_view kXmtrSpecificStatus5 =
    "Status Group 6- Device-specific conditions that the Field Device reports in byte 5 of its additional "
    "status."
    "|fr|Groupe états 6- Conditions propres à l'instrument, signalées dans l'octet 5 de l'état additionnel."
    "|de|Zustandsgruppe 6- Gerätespezifische Zustände, die das Feldgerät im Byte 5 des erweiterten Status "
    "meldet."
    "|kt|sute-tasu guru-pu6- tuika sute-tasu no .b.5.e. baito me no debaisu koyuu no zyoutai.";

// Four sections; the |de| section spans two literals.
inline constexpr std::string_view kResponsePreambles =
    "Number of Response Preambles- The number of preambles that the Field Device sends before each reply."
    "|fr|Nombre de préambules réponse- Nombre de préambules que l'instrument envoie avant chaque réponse."
    "|de|Anzahl Antwort-Einleitungszeichen- Zahl der Einleitungszeichen, die das Feldgerät vor jeder Antwort "
    "sendet."
    "|kt|puriannburusuu- fwi-rudodebaisu ga outou no mae ni okuru puriannburu no kazu.";

// The namesake of kBurstCommandNumber, which labels command values 1 to 3.
inline constexpr std::string_view kBurstCommandNumber =
    "Burst Option- The command whose reply the Field Device sends again and again in burst mode."
    "|fr|Option rafale- Commande dont l'instrument envoie la réponse en continu en mode rafale."
    "|de|Burst-Option- Das Kommando, dessen Antwort das Feldgerät im Burst-Betrieb fortlaufend sendet."
    "|kt|ba-suto opusyonn- ba-sutomo-do de kurikaesi okurareru komanndo.";

// The namesake of kBurstModeSelect, whose On row is stored before Off.
inline constexpr std::string_view kBurstModeSelect =
    "Burst Mode- Switches burst mode on or off; in burst mode the Field Device sends replies without being "
    "asked."
    "|fr|Mode rafale- Active ou désactive le mode rafale, où l'instrument envoie des réponses sans requête."
    "|de|Burst-Betriebsart- Schaltet den Burst-Betrieb ein oder aus, in dem das Feldgerät ohne Anfrage "
    "Antworten sendet."
    "|kt|ba-sutomo-do- ba-sutomo-do wo onn mataha ohu ni suru.";

// Only an English and a |de| section, and the English text has no title before a dash, unlike the
// device texts above.
inline constexpr std::string_view kQbxDynAvailTime =
    "timer interval for refresh of dynamic parameters"
    "|de|Zeitintervall für die Aktualisierung dynamischer Parameter";

// Same shape as kQbxDynAvailTime: English, then |de|.
inline constexpr std::string_view kQbxStaticAvailTime =
    "timer interval for refresh of static parameters"
    "|de|Zeitintervall für die Aktualisierung statischer Parameter";

// Uses \r\n inside each section to break it into lines. The |de| tag follows the last English
// sentence directly, with no line break before it.
inline constexpr std::string_view kQbxRefreshOnConnect =
    "Sets the behavior for the connect.\r\n"
    "Refresh off: the data loaded in a previous session is not loaded again; only the refresh intervals update "
    "it.\r\n"
    "Refresh on: all data is loaded from the device."
    "|de|Legt das Verhalten beim Verbindungsaufbau fest.\r\n"
    "Aktualisierung aus: die in einer früheren Sitzung geladenen Daten werden nicht erneut geladen; nur die "
    "Aktualisierungsintervalle frischen sie auf.\r\n"
    "Aktualisierung ein: alle Daten werden aus dem Gerät geladen.";

}  // namespace variables::help
