/*
 * Holds every user-facing message as a compile-time table, one row per dotted key with one text
 * per language in kLanguages' order. `message` finds a row by binary search, which relies on the
 * table being sorted; `sortedByKey` enforces that at compile time. Lookups fall back to the key
 * itself for an unknown key and to the row's first text for an unknown language. The overload with
 * values then replaces each `{name}` mark in that text.
 */
#include "session/Messages.h"

#include <algorithm>
#include <iterator>

namespace session {

namespace {

// Sorted by key, for a binary search; each row's texts in the order of kLanguages.
constexpr Message kMessages[] = {
    {"api.tokenNeeded", {"the server needs its access token", "der Server braucht sein Zugangstoken", "le serveur demande son jeton d'accès", "il server richiede il suo token di accesso", "sa-ba- ni wa akusesu to-kun ga hitsuyou desu"}},
    {"compare.confirm", {"Download {n} changes to the device?", "{n} Änderungen in das Gerät laden?", "Charger {n} modifications dans l'appareil ?", "Scaricare {n} modifiche nel dispositivo?", "{n} ken no henkou o debaisu e daunro-do shimasu ka?"}},
    {"compare.differ", {"{file}: {n} differ", "{file}: {n} abweichend", "{file} : {n} différences", "{file}: {n} differenze", "{file}: {n} ken no sai"}},
    {"compare.downloaded", {"downloaded: {written} written, {failed} not written", "geladen: {written} geschrieben, {failed} nicht geschrieben", "chargé : {written} écrits, {failed} non écrits", "scaricato: {written} scritti, {failed} non scritti", "daunro-do: {written} ken kakikomi, {failed} ken mi-kakikomi"}},
    {"compare.downloading", {"downloading to the device…", "lade in das Gerät…", "chargement dans l'appareil…", "scaricamento nel dispositivo…", "debaisu e daunro-do chuu…"}},
    {"compare.equal", {"the device equals the file", "das Gerät stimmt mit der Datei überein", "l'appareil est identique au fichier", "il dispositivo è uguale al file", "debaisu wa fairu to onaji desu"}},
    {"compare.fileValue", {"file: {value}", "Datei: {value}", "fichier : {value}", "file: {value}", "fairu: {value}"}},
    {"compare.fileValueTitle", {"the value in the compared file", "der Wert in der verglichenen Datei", "la valeur du fichier comparé", "il valore nel file confrontato", "hikaku shita fairu no atai"}},
    {"compare.notDataset", {"{file}: not a dataset: {error}", "{file}: kein Datensatz: {error}", "{file} : pas un jeu de données : {error}", "{file}: non è un set di dati: {error}", "{file}: de-tasetto de wa arimasen: {error}"}},
    {"compare.partial", {"written: {done}; not written: {open}", "geschrieben: {done}; nicht geschrieben: {open}", "écrits : {done} ; non écrits : {open}", "scritti: {done}; non scritti: {open}", "kakikomi: {done}; mi-kakikomi: {open}"}},
    {"compare.remaining", {"the device differs from the file in: {names}", "das Gerät weicht von der Datei ab in: {names}", "l'appareil diffère du fichier pour : {names}", "il dispositivo differisce dal file in: {names}", "debaisu to fairu no chigai: {names}"}},
    {"compare.restored", {"restored: {written} written, {failed} not written", "wiederhergestellt: {written} geschrieben, {failed} nicht geschrieben", "restauré : {written} écrits, {failed} non écrits", "ripristinato: {written} scritti, {failed} non scritti", "fukugen: {written} ken kakikomi, {failed} ken mi-kakikomi"}},
    {"compare.same", {"{file}: the same as the device", "{file}: gleich wie das Gerät", "{file} : identique à l'appareil", "{file}: uguale al dispositivo", "{file}: debaisu to onaji"}},
    {"connection.connecting", {"connecting…", "verbinde…", "connexion…", "connessione…", "setsuzoku chuu…"}},
    {"connection.offline", {"offline", "getrennt", "hors ligne", "non in linea", "ofurain"}},
    {"connection.online", {"online", "verbunden", "en ligne", "in linea", "onrain"}},
    {"connection.reconnecting", {"reconnecting…", "verbinde erneut…", "reconnexion…", "riconnessione…", "sai-setsuzoku chuu…"}},
    {"connection.since", {" since {time}", " seit {time}", " depuis {time}", " da {time}", " {time} kara"}},
    {"connection.uploading", {"uploading {done} of {total}", "lade {done} von {total}", "chargement {done} sur {total}", "caricamento {done} di {total}", "appuro-do {done}/{total}"}},
    {"dialog.cancel", {"Cancel", "Abbrechen", "Annuler", "Annulla", "Kyanseru"}},
    {"dialog.close", {"Close", "Schließen", "Fermer", "Chiudi", "Tojiru"}},
    {"health.failure", {"Failure", "Ausfall", "Défaillance", "Guasto", "koshou"}},
    {"health.info", {"Note", "Hinweis", "Remarque", "Nota", "oshirase"}},
    {"health.label", {"health", "Zustand", "santé", "stato", "kenkou"}},
    {"health.none", {"No status bit is set.", "Kein Statusbit gesetzt.", "Aucun bit d'état n'est activé.", "Nessun bit di stato attivo.", "sute-tasu bitto wa arimasenn."}},
    {"health.not-connected", {"not connected", "nicht verbunden", "non connecté", "non connesso", "setsuzoku nashi"}},
    {"health.ok", {"OK", "OK", "OK", "OK", "OK"}},
    {"health.pane", {"Device status", "Gerätestatus", "État de l'appareil", "Stato del dispositivo", "debaisu sute-tasu"}},
    {"health.unknown", {"unknown", "unbekannt", "inconnu", "sconosciuto", "fumei"}},
    {"health.unread", {"status not read", "Status nicht gelesen", "état non lu", "stato non letto", "sute-tasu mi-yomitori"}},
    {"health.warning", {"Warning", "Warnung", "Avertissement", "Avviso", "keikoku"}},
    {"log.abort", {"abort requested for {method}", "Abbruch angefordert für {method}", "interruption demandée pour {method}", "interruzione richiesta per {method}", "{method} no chuushi o youkyuu"}},
    {"log.commError", {"✗ command {command}: the device reported a communication error (status {status})", "✗ Befehl {command}: das Gerät meldete einen Kommunikationsfehler (Status {status})", "✗ commande {command} : l'appareil a signalé une erreur de communication (état {status})", "✗ comando {command}: il dispositivo ha segnalato un errore di comunicazione (stato {status})", "✗ komando {command}: debaisu ga tsuushin era- o houkoku (sute-tasu {status})"}},
    {"log.device", {"✗ device: {variable}: {error}", "✗ Gerät: {variable}: {error}", "✗ appareil : {variable} : {error}", "✗ dispositivo: {variable}: {error}", "✗ debaisu: {variable}: {error}"}},
    {"log.offline", {" (offline dataset)", " (Offline-Datensatz)", " (jeu de données hors ligne)", " (set di dati offline)", " (ofurain de-tasetto)"}},
    {"log.refresh", {"↻ {variable} changed: refreshed {items}", "↻ {variable} geändert: neu gelesen {items}", "↻ {variable} modifié : relu {items}", "↻ {variable} modificato: riletto {items}", "↻ {variable} henkou: saiyomitori {items}"}},
    {"log.rejected", {"✗ rejected, nothing sent: {message}", "✗ abgelehnt, nichts gesendet: {message}", "✗ refusé, rien envoyé : {message}", "✗ rifiutato, nulla inviato: {message}", "✗ kyohi, soushin nashi: {message}"}},
    {"log.response", {"← command {command}: response code {code}", "← Befehl {command}: Antwortcode {code}", "← commande {command} : code de réponse {code}", "← comando {command}: codice di risposta {code}", "← komando {command}: outou ko-do {code}"}},
    {"log.send", {"→ command {command} {name}", "→ Befehl {command} {name}", "→ commande {command} {name}", "→ comando {command} {name}", "→ komando {command} {name}"}},
    {"loopTest.aborted", {"Aborted: fixed-current mode is left, the loop current follows the process again.", "Abgebrochen: der Festwertmodus ist beendet, der Schleifenstrom folgt wieder dem Prozess.", "Interrompu : le mode courant fixe est quitté, le courant de boucle suit de nouveau le procédé.", "Interrotto: la modalità corrente fissa è terminata, la corrente di loop segue di nuovo il processo.", "Chuushi: kotei denryuu mo-do o shuuryou shi, ru-pu denryuu wa futatabi purosesu ni shitagaimasu."}},
    {"loopTest.chosen", {"Another current (mA)", "Anderer Strom (mA)", "Autre courant (mA)", "Altra corrente (mA)", "Betsu no denryuu (mA)"}},
    {"loopTest.end", {"End the test", "Test beenden", "Terminer le test", "Termina il test", "Tesuto o shuuryou"}},
    {"loopTest.endPending", {"Fixed-current mode may still be on: the server leaves it as soon as the device answers again.", "Der Festwertmodus kann noch aktiv sein: der Server beendet ihn, sobald das Gerät wieder antwortet.", "Le mode courant fixe est peut-être encore actif : le serveur le quitte dès que l'appareil répond de nouveau.", "La modalità corrente fissa può essere ancora attiva: il server la termina appena il dispositivo risponde di nuovo.", "Kotei denryuu mo-do ga mada yuukou kamo shiremasen: debaisu ga futatabi outou shitara sa-ba- ga shuuryou shimasu."}},
    {"loopTest.ended", {"Fixed-current mode is left: the loop current follows the process again.", "Der Festwertmodus ist beendet: der Schleifenstrom folgt wieder dem Prozess.", "Le mode courant fixe est quitté : le courant de boucle suit de nouveau le procédé.", "La modalità corrente fissa è terminata: la corrente di loop segue di nuovo il processo.", "Kotei denryuu mo-do o shuuryou shimashita: ru-pu denryuu wa futatabi purosesu ni shitagaimasu."}},
    {"loopTest.ending", {"Leaving fixed-current mode…", "Festwertmodus wird beendet…", "Sortie du mode courant fixe…", "Uscita dalla modalità corrente fissa…", "Kotei denryuu mo-do o shuuryou chuu…"}},
    {"loopTest.fixed", {"Fixed at {asked}: the device confirms {confirmed}.", "Fest auf {asked}: das Gerät bestätigt {confirmed}.", "Fixé à {asked} : l'appareil confirme {confirmed}.", "Fissato a {asked}: il dispositivo conferma {confirmed}.", "{asked} ni kotei: debaisu wa {confirmed} o kakunin shimashita."}},
    {"loopTest.fixedOutput", {"The device reports its loop current fixed.", "Das Gerät meldet seinen Schleifenstrom als fest.", "L'appareil signale son courant de boucle fixé.", "Il dispositivo segnala la corrente di loop fissa.", "Debaisu wa ru-pu denryuu no kotei o houkoku shite imasu."}},
    {"loopTest.next", {"Next: {current}", "Weiter: {current}", "Suivant : {current}", "Avanti: {current}", "Tsugi: {current}"}},
    {"loopTest.set", {"Set", "Setzen", "Appliquer", "Imposta", "Settei"}},
    {"loopTest.setting", {"Fixing the loop current at {current}…", "Schleifenstrom wird auf {current} gesetzt…", "Fixation du courant de boucle à {current}…", "Impostazione della corrente di loop a {current}…", "Ru-pu denryuu o {current} ni kotei chuu…"}},
    {"loopTest.start", {"The loop is in manual: start", "Die Schleife ist in Handbetrieb: starten", "La boucle est en manuel : démarrer", "Il loop è in manuale: avvia", "Ru-pu wa shudou desu: kaishi"}},
    {"loopTest.title", {"Loop test", "Schleifentest", "Test de boucle", "Test del loop", "Ru-pu tesuto"}},
    {"loopTest.warning", {"The loop current will be fixed at the test currents: put the control loop in manual first, and tell anyone who watches the reading that it is a test.", "Der Schleifenstrom wird auf die Testströme gesetzt: zuerst den Regelkreis auf Handbetrieb schalten und alle, die den Messwert beobachten, über den Test informieren.", "Le courant de boucle sera fixé aux courants de test : mettez d'abord la boucle de régulation en manuel et prévenez ceux qui surveillent la mesure qu'il s'agit d'un test.", "La corrente di loop sarà fissata alle correnti di test: mettere prima il loop di regolazione in manuale e avvisare chi osserva la lettura che si tratta di un test.", "Ru-pu denryuu wa tesuto denryuu ni kotei saremasu: mazu seigyo ru-pu o shudou ni shi, keisokuchi o miteiru hito ni tesuto de aru koto o tsutaete kudasai."}},
    {"menu.live", {"live: {connection}", "Gerät: {connection}", "en direct : {connection}", "dal vivo: {connection}", "raibu: {connection}"}},
    {"menu.offlineDataset", {"offline dataset: edits stay in this host, nothing is sent", "Offline-Datensatz: Änderungen bleiben in diesem Host, nichts wird gesendet", "jeu de données hors ligne : les modifications restent dans cet hôte, rien n'est envoyé", "set di dati offline: le modifiche restano in questo host, nulla viene inviato", "ofurain de-tasetto: henkou wa kono hosuto ni nokori, nani mo soushin saremasen"}},
    {"menu.readingValues", {"Reading the device's values… {state}", "Die Werte des Geräts werden gelesen… {state}", "Lecture des valeurs de l'appareil… {state}", "Lettura dei valori del dispositivo… {state}", "Debaisu no atai o yomitori chuu… {state}"}},
    {"offline.copied", {"the device's configuration copied: {n} values in the offline dataset", "Konfiguration des Geräts kopiert: {n} Werte im Offline-Datensatz", "configuration de l'appareil copiée : {n} valeurs dans le jeu hors ligne", "configurazione del dispositivo copiata: {n} valori nel set offline", "debaisu no settei o kopii: ofurain de-tasetto ni {n} ken"}},
    {"offline.fromFile", {"from {file}; Save writes it back", "aus {file}; Speichern schreibt ihn zurück", "de {file} ; Enregistrer l'y réécrit", "da {file}; Salva lo riscrive", "{file} kara; Hozon de kakimodoshimasu"}},
    {"offline.notDataset", {"{file}: not a dataset: {error}; nothing was changed", "{file}: kein Datensatz: {error}; nichts wurde geändert", "{file} : pas un jeu de données : {error} ; rien n'a été modifié", "{file}: non è un set di dati: {error}; nulla è stato modificato", "{file}: de-tasetto de wa arimasen: {error}; nani mo henkou sarete imasen"}},
    {"offline.notFromFile", {"not from a file on the server; Save downloads it", "nicht aus einer Datei des Servers; Speichern lädt ihn herunter", "pas d'un fichier du serveur ; Enregistrer le télécharge", "non da un file del server; Salva lo scarica", "sa-ba- no fairu de wa arimasen; Hozon de daunro-do shimasu"}},
    {"offline.opened", {"{file}: {n} values opened", "{file}: {n} Werte geöffnet", "{file} : {n} valeurs ouvertes", "{file}: {n} valori aperti", "{file}: {n} ko no atai o hirakimashita"}},
    {"offline.saved", {"saved to {file}", "gespeichert in {file}", "enregistré dans {file}", "salvato in {file}", "{file} ni hozon shimashita"}},
    {"outcome.aborted", {"aborted", "abgebrochen", "interrompu", "interrotto", "chuushi"}},
    {"outcome.busy", {"busy", "Gerät belegt", "appareil occupé", "dispositivo occupato", "debaisu shiyouchuu"}},
    {"outcome.failed", {"failed", "fehlgeschlagen", "échoué", "fallito", "shippai"}},
    {"outcome.failedStatus", {"failed ({status})", "fehlgeschlagen ({status})", "échoué ({status})", "fallito ({status})", "shippai ({status})"}},
    {"outcome.finished", {"finished", "beendet", "terminé", "terminato", "kanryou"}},
    {"outcome.link-failure", {"link-failure", "Verbindungsfehler", "échec de liaison", "errore di collegamento", "tsuushin shougai"}},
    {"outcome.none", {"none", "keines", "aucun", "nessuno", "nashi"}},
    {"outcome.refreshed", {"refreshed {items}", "neu gelesen: {items}", "relu : {items}", "riletto: {items}", "saiyomitori: {items}"}},
    {"outcome.refused", {"refused", "vom Gerät abgelehnt", "refusé par l'appareil", "rifiutato dal dispositivo", "debaisu ga kyohi"}},
    {"outcome.rejected", {"rejected", "abgelehnt", "refusé", "rifiutato", "kyohi"}},
    {"outcome.rejectedNothingSent", {"rejected, nothing sent", "abgelehnt, nichts gesendet", "refusé, rien envoyé", "rifiutato, nulla inviato", "kyohi, soushin nashi"}},
    {"outcome.responseCode", {"response code {code}", "Antwortcode {code}", "code de réponse {code}", "codice di risposta {code}", "outou ko-do {code}"}},
    {"outcome.unknown", {"unknown", "unbekannt", "inconnu", "sconosciuto", "fumei"}},
    {"outcome.writing", {"writing…", "wird geschrieben…", "écriture…", "scrittura…", "kakikomi chuu…"}},
    {"outcome.written", {"written", "geschrieben", "écrit", "scritto", "kakikomi zumi"}},
    {"page.abort", {"Abort", "Abbrechen", "Interrompre", "Interrompi", "Chuushi"}},
    {"page.about", {"About", "Über", "À propos", "Informazioni", "Jouhou"}},
    {"page.chooseMenu", {"Choose a menu", "Menü wählen", "Choisissez un menu", "Scegli un menu", "Menyu- o erande kudasai"}},
    {"page.compareWithFile", {"Compare with file", "Mit Datei vergleichen", "Comparer avec un fichier", "Confronta con file", "Fairu to hikaku"}},
    {"page.copyDevice", {"Copy the device", "Gerät kopieren", "Copier l'appareil", "Copia il dispositivo", "Debaisu o kopii"}},
    {"page.device", {"Device", "Gerät", "Appareil", "Dispositivo", "Debaisu"}},
    {"page.deviceAndFile", {"Device and file", "Gerät und Datei", "Appareil et fichier", "Dispositivo e file", "Debaisu to fairu"}},
    {"page.deviceIcon", {"device icon", "Gerätesymbol", "icône de l'appareil", "icona del dispositivo", "debaisu aikon"}},
    {"page.diagnostics", {"Diagnostics", "Diagnose", "Diagnostic", "Diagnostica", "Shindan"}},
    {"page.downloadToDevice", {"Download to the device", "In das Gerät laden", "Charger dans l'appareil", "Scarica nel dispositivo", "Debaisu e daunro-do"}},
    {"page.edit", {"Edit", "Ändern", "Modifier", "Modifica", "Henshuu"}},
    {"page.exportCsv", {"Export CSV", "CSV exportieren", "Exporter en CSV", "Esporta CSV", "CSV ni shutsuryoku"}},
    {"page.file", {"File", "Datei", "Fichier", "File", "Fairu"}},
    {"page.finishDownload", {"Finish the download", "Laden abschließen", "Terminer le chargement", "Completa lo scaricamento", "Daunro-do o kanryou"}},
    {"page.language", {"Language", "Sprache", "Langue", "Lingua", "Gengo"}},
    {"page.library", {"Device description library {name}, version {version}", "Gerätebeschreibungsbibliothek {name}, Version {version}", "Bibliothèque de description d'appareil {name}, version {version}", "Libreria di descrizione del dispositivo {name}, versione {version}", "Debaisu kijutsu raiburari {name}, ba-jon {version}"}},
    {"page.log", {"Log", "Protokoll", "Journal", "Registro", "Rogu"}},
    {"page.manufacturerIcon", {"manufacturer icon", "Herstellersymbol", "icône du fabricant", "icona del produttore", "me-ka- aikon"}},
    {"page.menus", {"Menus", "Menüs", "Menus", "Menu", "Menyu-"}},
    {"page.menusLabel", {"Menus", "Menüs", "Menus", "Menu", "Menyu-"}},
    {"page.methodRun", {"Method run", "Methodenlauf", "Exécution de méthode", "Esecuzione del metodo", "Mesoddo jikkou"}},
    {"page.noRunYet", {"No method has run yet.", "Noch keine Methode ausgeführt.", "Aucune méthode n'a encore été exécutée.", "Nessun metodo eseguito finora.", "Mada mesoddo wa jikkou sarete imasen."}},
    {"page.offlineDataset", {"Offline dataset", "Offline-Datensatz", "Jeu de données hors ligne", "Set di dati offline", "Ofurain de-tasetto"}},
    {"page.openFile", {"Open file", "Datei öffnen", "Ouvrir un fichier", "Apri file", "Fairu o hiraku"}},
    {"page.outcome", {"Outcome", "Ergebnis", "Résultat", "Esito", "Kekka"}},
    {"page.parameter", {"Parameter", "Parameter", "Paramètre", "Parametro", "Parame-ta"}},
    {"page.pause", {"Pause", "Anhalten", "Pause", "Pausa", "Ichiji teishi"}},
    {"page.printReport", {"Print report", "Bericht drucken", "Imprimer le rapport", "Stampa rapporto", "Repo-to o insatsu"}},
    {"page.restoreDownload", {"Restore the earlier values", "Frühere Werte wiederherstellen", "Restaurer les valeurs précédentes", "Ripristina i valori precedenti", "Mae no atai o fukugen"}},
    {"page.resume", {"Resume", "Fortsetzen", "Reprendre", "Riprendi", "Saikai"}},
    {"page.save", {"Save", "Speichern", "Enregistrer", "Salva", "Hozon"}},
    {"page.saveConfiguration", {"Save configuration", "Konfiguration speichern", "Enregistrer la configuration", "Salva configurazione", "Settei o hozon"}},
    {"page.time", {"Time", "Zeit", "Heure", "Ora", "Jikan"}},
    {"page.title", {"ddhost: device configuration", "ddhost: Gerätekonfiguration", "ddhost : configuration de l'appareil", "ddhost: configurazione del dispositivo", "ddhost: debaisu settei"}},
    {"page.tokenNeeded", {"This server needs its access token:", "Dieser Server braucht sein Zugangstoken:", "Ce serveur demande son jeton d'accès :", "Questo server richiede il suo token di accesso:", "Kono sa-ba- ni wa akusesu to-kun ga hitsuyou desu:"}},
    {"page.trend", {"Trend", "Verlauf", "Tendance", "Andamento", "Torendo"}},
    {"page.trendCharts", {"the trend's charts", "Diagramme des Verlaufs", "graphiques de la tendance", "grafici dell'andamento", "torendo no gurafu"}},
    {"page.trendWindow", {"the trend's window", "Zeitfenster des Verlaufs", "fenêtre de la tendance", "finestra dell'andamento", "torendo no kikan"}},
    {"page.unit", {"Unit", "Einheit", "Unité", "Unità", "Tan'i"}},
    {"page.useToken", {"Use token", "Token verwenden", "Utiliser le jeton", "Usa il token", "To-kun o shiyou"}},
    {"page.value", {"Value", "Wert", "Valeur", "Valore", "Atai"}},
    {"report.bad", {"bad, read {time}", "ungültig, gelesen {time}", "mauvais, lu à {time}", "non valido, letto alle {time}", "furyou, {time} yomitori"}},
    {"report.date", {"Date", "Datum", "Date", "Data", "Hizuke"}},
    {"report.descriptionVersion", {"Description version", "Version der Gerätebeschreibung", "Version de la description", "Versione della descrizione", "Kijutsu ba-jon"}},
    {"report.descriptor", {"Descriptor", "Beschreibung", "Descripteur", "Descrittore", "Kijutsushi"}},
    {"report.deviceId", {"Device id", "Geräte-ID", "Identifiant de l'appareil", "ID del dispositivo", "Debaisu ID"}},
    {"report.deviceRevision", {"Device revision", "Geräterevision", "Révision de l'appareil", "Revisione del dispositivo", "Debaisu ribijon"}},
    {"report.hardwareRevision", {"Hardware revision", "Hardwarerevision", "Révision du matériel", "Revisione dell'hardware", "Ha-dowea ribijon"}},
    {"report.host", {"Host", "Host", "Hôte", "Host", "Hosuto"}},
    {"report.hostOn", {"{program} on {machine}", "{program} auf {machine}", "{program} sur {machine}", "{program} su {machine}", "{machine} no {program}"}},
    {"report.manufacturer", {"Manufacturer", "Hersteller", "Fabricant", "Produttore", "Me-ka-"}},
    {"report.notRead", {"not read from the device", "nicht aus dem Gerät gelesen", "non lu dans l'appareil", "non letto dal dispositivo", "debaisu kara yomitori nashi"}},
    {"report.page", {"Page {page} of {pages}", "Seite {page} von {pages}", "Page {page} sur {pages}", "Pagina {page} di {pages}", "{page} / {pages} pe-ji"}},
    {"report.softwareRevision", {"Software revision", "Softwarerevision", "Révision du logiciel", "Revisione del software", "Sofutowea ribijon"}},
    {"report.source", {"Source", "Quelle", "Source", "Origine", "Shutten"}},
    {"report.sourceDevice", {"the device", "das Gerät", "l'appareil", "il dispositivo", "debaisu"}},
    {"report.sourceHost", {"the host's values", "die Werte des Hosts", "les valeurs de l'hôte", "i valori dell'host", "hosuto no atai"}},
    {"report.stale", {"stale, read {time}", "veraltet, gelesen {time}", "périmé, lu à {time}", "non aggiornato, letto alle {time}", "furui, {time} yomitori"}},
    {"report.status", {"Status", "Status", "État", "Stato", "Sute-tasu"}},
    {"report.tag", {"Tag", "Messstelle", "Repère", "Etichetta", "Tagu"}},
    {"report.universalRevision", {"Universal revision", "Universal-Revision", "Révision universelle", "Revisione universale", "Yuniba-saru ribijon"}},
    {"run.running", {"{method} is running…", "{method} läuft…", "{method} en cours…", "{method} in esecuzione…", "{method} jikkou chuu…"}},
    {"severity.failure", {"failure", "Ausfall", "défaillance", "guasto", "koshou"}},
    {"severity.info", {"info", "Hinweis", "remarque", "nota", "oshirase"}},
    {"severity.ok", {"ok", "in Ordnung", "correct", "regolare", "seijou"}},
    {"severity.warning", {"warning", "Warnung", "avertissement", "avviso", "keikoku"}},
    {"status.bytes", {"device status {status}, additional status{additional}", "Gerätestatus {status}, Zusatzstatus{additional}", "état de l'appareil {status}, état supplémentaire{additional}", "stato del dispositivo {status}, stato aggiuntivo{additional}", "debaisu sute-tasu {status}, tsuika sute-tasu{additional}"}},
    {"status.health", {"health: {health}", "Zustand: {health}", "santé : {health}", "stato: {health}", "kenkou: {health}"}},
    {"status.noDescription", {"(no description)", "(keine Beschreibung)", "(aucune description)", "(nessuna descrizione)", "(setsumei nashi)"}},
    {"tree.deviceMenus", {"Device menus", "Gerätemenüs", "Menus de l'appareil", "Menu del dispositivo", "Debaisu menyu-"}},
    {"tree.hostMenu", {"a menu that hosts show: {name}", "ein Menü, das Hosts zeigen: {name}", "un menu que les hôtes affichent : {name}", "un menu che gli host mostrano: {name}", "hosuto ga hyouji suru menyu-: {name}"}},
    {"tree.liveBadge", {"live", "Gerät", "en direct", "dal vivo", "raibu"}},
    {"tree.moreMenus", {"More menus", "Weitere Menüs", "Autres menus", "Altri menu", "Sono ta no menyu-"}},
    {"tree.noSuchMenu", {"{name} (this device has no such menu)", "{name} (dieses Gerät hat kein solches Menü)", "{name} (cet appareil n'a pas ce menu)", "{name} (questo dispositivo non ha questo menu)", "{name} (kono debaisu ni kono menyu- wa arimasen)"}},
    {"tree.offlineBadge", {"offline: held here, never sent", "offline: hier gehalten, nie gesendet", "hors ligne : gardé ici, jamais envoyé", "offline: tenuto qui, mai inviato", "ofurain: koko ni hoji, soushin shinai"}},
    {"tree.opensInDevice", {"opens {name} in the device's menus", "öffnet {name} in den Gerätemenüs", "ouvre {name} dans les menus de l'appareil", "apre {name} nei menu del dispositivo", "debaisu no menyu- de {name} o hiraku"}},
    {"tree.shortcuts", {"Shortcuts", "Verknüpfungen", "Raccourcis", "Scorciatoie", "Sho-tokatto"}},
    {"value.asOf", {"as of {time}", "Stand {time}", "à {time}", "alle {time}", "{time} jiten"}},
    {"value.atMostDecimals", {"at most {n} decimals; more are refused, not rounded", "höchstens {n} Dezimalstellen; mehr werden abgelehnt, nicht gerundet", "au plus {n} décimales ; davantage est refusé, pas arrondi", "al massimo {n} decimali; di più sono rifiutati, non arrotondati", "shousuu wa saidai {n} keta; sore ijou wa kyohi sare, marume raremasen"}},
    {"value.bit", {"bit {bit}", "Bit {bit}", "bit {bit}", "bit {bit}", "bitto {bit}"}},
    {"value.editFormat", {"edit format {format}", "Eingabeformat {format}", "format de saisie {format}", "formato di immissione {format}", "nyuuryoku keishiki {format}"}},
    {"value.flagged", {"the device's status flags this value: its process is outside the limits or the device has failed", "der Gerätestatus markiert diesen Wert: der Prozess liegt außerhalb der Grenzen oder das Gerät ist ausgefallen", "l'état de l'appareil signale cette valeur : le procédé est hors limites ou l'appareil est en défaut", "lo stato del dispositivo segnala questo valore: il processo è fuori dai limiti o il dispositivo è guasto", "debaisu sute-tasu ga kono atai o shiteki: purosesu ga genkai-gai ka debaisu koshou"}},
    {"value.from", {", from {min}", ", ab {min}", ", de {min}", ", da {min}", ", {min} kara"}},
    {"value.invalid", {"invalid", "ungültig", "invalide", "non valido", "mukou"}},
    {"value.itemKind", {"{name} (item kind {kind})", "{name} (Elementart {kind})", "{name} (type d'élément {kind})", "{name} (tipo di elemento {kind})", "{name} (aitemu shurui {kind})"}},
    {"value.none", {"(no value)", "(kein Wert)", "(aucune valeur)", "(nessun valore)", "(atai nashi)"}},
    {"value.notReported", {"— not reported by this device", "— von diesem Gerät nicht gemeldet", "— non fourni par cet appareil", "— non fornito da questo dispositivo", "— kono debaisu wa houkoku shimasen"}},
    {"value.notReportedTitle", {"None of the device's read commands carries this value.", "Keiner der Lesebefehle des Geräts liefert diesen Wert.", "Aucune commande de lecture de l'appareil ne porte cette valeur.", "Nessun comando di lettura del dispositivo porta questo valore.", "Debaisu no yomitori komando wa kono atai o fukumimasen."}},
    {"value.notYet", {"No value yet.", "Noch kein Wert.", "Pas encore de valeur.", "Ancora nessun valore.", "Mada atai wa arimasen."}},
    {"value.readOnly", {"read-only", "schreibgeschützt", "lecture seule", "sola lettura", "yomitori senyou"}},
    {"value.run", {"Run", "Ausführen", "Exécuter", "Esegui", "Jikkou"}},
    {"value.set", {"Set", "Setzen", "Appliquer", "Imposta", "Settei"}},
    {"value.to", {" to {max}", " bis {max}", " à {max}", " a {max}", " {max} made"}},
    {"value.unresolved", {"(unresolved reference)", "(nicht aufgelöster Verweis)", "(référence non résolue)", "(riferimento non risolto)", "(mikaiketsu no sanshou)"}},
    {"value.wholeNumbers", {"whole numbers; decimals are refused, not rounded", "ganze Zahlen; Dezimalstellen werden abgelehnt, nicht gerundet", "nombres entiers ; les décimales sont refusées, pas arrondies", "numeri interi; i decimali sono rifiutati, non arrotondati", "seisuu nomi; shousuu wa kyohi sare, marume raremasen"}},
};

// Requires each key to be strictly greater than the one before. This proves the table sorted for
// `lower_bound` and rules out duplicate keys. A new row placed out of order, or a repeated key,
// stops the build.
constexpr bool sortedByKey() {
    for (std::size_t i = 1; i < std::size(kMessages); ++i)
        if (!(kMessages[i - 1].key < kMessages[i].key)) return false;
    return true;
}
// Evaluated at compile time, so the check costs nothing at run time.
static_assert(sortedByKey(), "the messages are sorted by key, each key once");

}  // namespace

// Exposes the whole table, in key order, to code that needs every key or text rather than one
// lookup.
std::span<const Message> messages() { return kMessages; }

// Returns a view into the constant table for a known key. For an unknown key it returns the
// caller's own `key` view, which stays valid only as long as the caller's data.
std::string_view message(std::string_view key, std::string_view language) {
    // The comparator takes a row and a key, as `lower_bound` needs; it finds the first row whose
    // key is not less than `key`.
    const auto* row = std::lower_bound(std::begin(kMessages), std::end(kMessages), key,
                                       [](const Message& m, std::string_view k) { return m.key < k; });
    // A missing key shows up as the key text itself, for example "x.y", rather than as an empty
    // string.
    if (row == std::end(kMessages) || row->key != key) return key;
    // A linear search over the languages matches the exact code. Each row's texts follow the same
    // order, so the index found picks the text.
    for (std::size_t i = 0; i < std::size(kLanguages); ++i)
        if (kLanguages[i].code == language) return row->texts[i];
    // An unrecognised language code gets the row's first text.
    return row->texts[0];
}

// Fills marks written as `{name}` in the looked-up text. Names with no mark in the text are
// ignored, and marks with no value stay as written.
std::string message(std::string_view key, std::string_view language,
                    std::initializer_list<std::pair<std::string_view, std::string>> values) {
    // Copies the text, because the looked-up view points into the constant table or at the
    // caller's key.
    std::string text(message(key, language));
    // Values are applied in the list's order. A value that contains a later name's mark is
    // therefore filled by that later pass.
    for (const auto& [name, value] : values) {
        const std::string mark = "{" + std::string(name) + "}";
        // Each search resumes just past the inserted value. A value containing its own mark is not
        // replaced again, and the loop cannot run forever. For example, "{n} of {n}" with n = "3"
        // becomes "3 of 3" in two replacements.
        for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
            text.replace(at, mark.size(), value);
    }
    // An unknown key comes back as the key text with no marks replaced.
    return text;
}

}  // namespace session
