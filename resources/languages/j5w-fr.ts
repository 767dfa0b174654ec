<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
  <context>
    <name>huxTelvoraClientController</name>
    <message>
      <source>Telvora server connection failed.</source>
      <translation>La connexion au serveur Telvora a échoué.</translation>
    </message>
    <message>
      <source>Connection to Telvora server failed</source>
      <translation>La connexion au serveur Telvora a échoué</translation>
    </message>
    <message>
      <source>Telvora was unable to connect to the Telvora server %1</source>
      <translation>Impossible de se connecter au serveur Telvora (%1).</translation>
    </message>
    <message>
      <source>Connecting to Telvora-Broker %1.</source>
      <translation>Connexion au Broker (%1) en cours...</translation>
    </message>
    <message>
      <source>Broker connection failed.</source>
      <translation>La connexion avec le Broker a échoué.</translation>
    </message>
    <message>
      <source>Connection to Broker %1 failed</source>
      <translation>La connexion au serveur %1 a échoué</translation>
    </message>
    <message>
      <source>Broker negotiation complete</source>
      <translation>Négociation avec le Broker terminée</translation>
    </message>
    <message>
      <source>Connecting to Telvora server %1.</source>
      <translation>Connexion au serveur Telvora (%1) en cours...</translation>
    </message>
    <message>
      <source>Connected to session %1</source>
      <translation>Connecté à la session %1</translation>
    </message>
    <message>
      <source>Your session has been closed due to long inactivity.
Thank you for using Telvora!</source>
      <translation>Votre session a été fermée après une longue inactivité.
Merci d'avoir utilisé Telvora !</translation>
    </message>
    <message>
      <source>Your session has been closed because the person sharing it with you closed it.
Thank you for using Telvora!</source>
      <translation>Votre session a été fermée par la personne qui la partageait avec vous.
Merci d'avoir utilisé Telvora !</translation>
    </message>
    <message>
      <source>Session closed</source>
      <translation>Session fermée</translation>
    </message>
  </context>
  <context>
    <name>huxTelvoraClientInitDialog</name>
    <message>
      <source>[IMAGE]</source>
      <translation>[IMAGE]</translation>
    </message>
    <message>
      <source>New Session</source>
      <translation>Nouvelle Session</translation>
    </message>
    <message>
      <source>Existing Session</source>
      <translation>Session Existante</translation>
    </message>
    <message>
      <source>ID:</source>
      <translation>ID :</translation>
    </message>
    <message>
      <source>Show advanced settings</source>
      <translation>Montrer les paramètres avancés</translation>
    </message>
    <message>
      <source>Connection Settings</source>
      <translation>Paramètres de Connexion</translation>
    </message>
    <message>
      <source>Host to connect to:</source>
      <translation>Hôte :</translation>
    </message>
    <message>
      <source>Port to connect to:</source>
      <translation>Port :</translation>
    </message>
    <message>
      <source>Frame rate</source>
      <translation>Images par seconde (ips) :</translation>
    </message>
    <message>
      <source>Dynamic frame rate adjustment</source>
      <translation>Ajustement dynamique des ips</translation>
    </message>
    <message>
      <source>Bandwidth</source>
      <translation>Bande passante :</translation>
    </message>
    <message>
      <source> kilobits</source>
      <translation> kilobits</translation>
    </message>
    <message>
      <source>Dynamic bandwidth adjustment</source>
      <translation>Ajustement dynamique de la bande passante</translation>
    </message>
    <message>
      <source>Connection Log</source>
      <translation>Journal de Connexion</translation>
    </message>
    <message>
      <source>About</source>
      <translation>À propos</translation>
    </message>
    <message>
      <source>Connect</source>
      <translation>Connecter</translation>
    </message>
    <message>
      <source>Quit</source>
      <translation>Quitter</translation>
    </message>
    <message>
      <source>&lt;br /&gt;Build id: %1&lt;br /&gt;</source>
      <translation>&lt;br /&gt;Identifiant de construction : %1&lt;br /&gt;</translation>
    </message>
    <message>
      <source>Email: %1&lt;br&gt;
</source>
      <translation>Mail : %1&lt;br&gt;
</translation>
    </message>
    <message>
      <source>Phone: %1&lt;br&gt;
</source>
      <translation>Téléphone : %1&lt;br&gt;
</translation>
    </message>
    <message>
      <source>Connecting...</source>
      <translation>Connexion en cours...</translation>
    </message>
  </context>
  <context>
    <name>huxTelvoraClientWidgetBase</name>
    <message>
      <source>Session ID - %1</source>
      <translation>ID Session - %1</translation>
    </message>
    <message>
      <source>Frames per second:%1
Decode time (ms): %2
Latency (ms): %3
Decoder backlog: %4
Bandwidth: %5 Kbyte/s</source>
      <translation>Images par seconde :%1
Temps de décodage (ms) : %2
Latence (ms) : %3
Retard du décodeur : %4
Bande passante : %5 ko/s</translation>
    </message>
  </context>
  <context>
    <name>PatientBrowser</name>
    <message>
      <source>Name</source>
      <translation>Nom</translation>
    </message>
    <message>
      <source>(UNKNOWN)</source>
      <translation>(INCONNU)</translation>
    </message>
  </context>
  <context>
    <name>QueryToolbar</name>
    <message>
      <source>Search</source>
      <translation>Rechercher</translation>
    </message>
    <message>
      <source>Browse...</source>
      <translation>Parcourir...</translation>
    </message>
    <message>
      <source>Name: </source>
      <translation>Nom : </translation>
    </message>
    <message>
      <source>Born: </source>
      <translation>Né(e) le : </translation>
    </message>
    <message>
      <source>ID: </source>
      <translation>ID : </translation>
    </message>
  </context>
  <context>
    <name>SearchBox</name>
    <message>
      <source>Enter patient name...</source>
      <translation>Saisir le nom du patient...</translation>
    </message>
  </context>
  <context>
    <name>LoadingIndicator</name>
    <message>
      <source>Loading</source>
      <translation>Chargement</translation>
    </message>
  </context>
  <context>
    <name>SeriesDelegate2</name>
    <message>
      <source>Modality:</source>
      <translation>Modalité :</translation>
    </message>
    <message>
      <source>Date:</source>
      <translation>Date :</translation>
    </message>
    <message>
      <source> slices</source>
      <translation> coupes</translation>
    </message>
    <message>
      <source>Study:</source>
      <translation>Examen :</translation>
    </message>
    <message>
      <source>Series:</source>
      <translation>Série :</translation>
    </message>
    <message>
      <source> subseries</source>
      <translation> sous-séries</translation>
    </message>
    <message>
      <source>suspended</source>
      <translation>suspendu</translation>
    </message>
    <message>
      <source>downloading</source>
      <translation>téléchargement</translation>
    </message>
  </context>
  <context>
    <name>TouchlessMenuWithSwipeInteraction</name>
    <message>
      <source>Exit</source>
      <translation>Quitter</translation>
    </message>
    <message>
      <source>Reformat</source>
      <translation>Reformater</translation>
    </message>
    <message>
      <source>Presets</source>
      <translation>Préréglages</translation>
    </message>
  </context>
</TS>
