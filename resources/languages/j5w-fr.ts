<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
    <context>
        <name>AdvancedSearch</name>
        <message>
            <source>Invalid date of birth (dd/mm/yyyy)</source>
            <translation>Date de naissance invalide (jj/mm/aaaa)</translation>
        </message>
        <message>
            <source>Patient name</source>
            <translation>Nom du patient</translation>
        </message>
        <message>
            <source>Patient ID</source>
            <translation>ID patient</translation>
        </message>
        <message>
            <source>Study description</source>
            <translation>Description de l'examen</translation>
        </message>
        <message>
            <source>Date of birth (dd/mm/yyyy)</source>
            <translation>Date de naissance (jj/mm/aaaa)</translation>
        </message>
        <message>
            <source>Modalities</source>
            <translation>Modalités</translation>
        </message>
        <message>
            <source>Search</source>
            <translation>Rechercher</translation>
        </message>
    </context>
    <context>
        <name>AnnotationToolbox</name>
        <message>
            <source>Annotations</source>
            <translation>Annotations</translation>
        </message>
    </context>
    <context>
        <name>ExamDateRange</name>
        <message>
            <source>Invalid number of days</source>
            <translation>Nombre de jours invalide</translation>
        </message>
        <message>
            <source>Invalid exam date (dd/mm/yyyy)</source>
            <translation>Date d'examen invalide (jj/mm/aaaa)</translation>
        </message>
        <message>
            <source>Exam date within</source>
            <translation>Date d'examen à moins de</translation>
        </message>
        <message>
            <source>days of</source>
            <translation>jours du</translation>
        </message>
    </context>
    <context>
        <name>FetchStudyWidget</name>
        <message>
            <source>PACS could not be reached</source>
            <translation>Le PACS est injoignable</translation>
        </message>
        <message>
            <source>All series failed</source>
            <translation>Échec de toutes les séries</translation>
        </message>
        <message>
            <source>Fetching series</source>
            <translation>Récupération des séries</translation>
        </message>
        <message>
            <source>Fetching&lt;br&gt;about to start</source>
            <translation>Récupération&lt;br&gt;sur le point de démarrer</translation>
        </message>
        <message>
            <source>More series&lt;br&gt;available</source>
            <translation>D'autres séries&lt;br&gt;sont disponibles</translation>
        </message>
        <message>
            <source>Select to fetch</source>
            <translation>Sélectionner pour récupérer</translation>
        </message>
        <message>
            <source>Unsupported series:</source>
            <translation>Séries non prises en charge :</translation>
        </message>
        <message>
            <source>Failed series:</source>
            <translation>Séries en échec :</translation>
        </message>
    </context>
    <context>
        <name>FuseDialog</name>
        <message>
            <source>Replace</source>
            <translation>Remplacer</translation>
        </message>
        <message>
            <source>Fuse</source>
            <translation>Fusionner</translation>
        </message>
    </context>
    <context>
        <name>JobManagerToolbox</name>
        <message>
            <source>Jobs</source>
            <translation>Tâches</translation>
        </message>
    </context>
    <context>
        <name>KelvoMenu</name>
        <message>
            <source>Unlock</source>
            <translation>Déverrouiller</translation>
        </message>
        <message>
            <source>Lock</source>
            <translation>Verrouiller</translation>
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
        <name>MainMenuChoices</name>
        <message>
            <source>Browse studies 
 &amp; series</source>
            <translation>Parcourir examens 
 &amp; séries</translation>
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
    <context>
        <name>MenuColumn</name>
        <message>
            <source>Studies</source>
            <translation>Examens</translation>
        </message>
        <message>
            <source>Reformat</source>
            <translation>Reformater</translation>
        </message>
        <message>
            <source>Presets</source>
            <translation>Préréglages</translation>
        </message>
        <message>
            <source>Exit</source>
            <translation>Quitter</translation>
        </message>
    </context>
    <context>
        <name>MeshToolbox</name>
        <message>
            <source>Meshes</source>
            <translation>Maillages</translation>
        </message>
    </context>
    <context>
        <name>ModalitySelector</name>
        <message>
            <source>All</source>
            <translation>Toutes</translation>
        </message>
        <message>
            <source>Other</source>
            <translation>Autre</translation>
        </message>
    </context>
    <context>
        <name>PatientBrowser</name>
        <message>
            <source>Search name/IPP</source>
            <translation>Rechercher nom/IPP</translation>
        </message>
    </context>
    <context>
        <name>PatientBrowserDelegate</name>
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
        <name>PatientHeader</name>
        <message>
            <source>No patient selected</source>
            <translation>Aucun patient sélectionné</translation>
        </message>
    </context>
    <context>
        <name>PatientList</name>
        <message>
            <source>Name</source>
            <translation>Nom</translation>
        </message>
        <message>
            <source>Birth date</source>
            <translation>Date de naissance</translation>
        </message>
        <message>
            <source>Latest exam</source>
            <translation>Dernier examen</translation>
        </message>
        <message>
            <source>ID</source>
            <translation>ID</translation>
        </message>
        <message>
            <source>Location</source>
            <translation>Emplacement</translation>
        </message>
        <message>
            <source>Favourites</source>
            <translation>Favoris</translation>
        </message>
        <message>
            <source>Exams</source>
            <translation>Examens</translation>
        </message>
        <message>
            <source>Scheduled date</source>
            <translation>Date prévue</translation>
        </message>
        <message>
            <source>Physician</source>
            <translation>Médecin</translation>
        </message>
        <message>
            <source>Room</source>
            <translation>Salle</translation>
        </message>
        <message>
            <source>No patient found</source>
            <translation>Aucun patient trouvé</translation>
        </message>
    </context>
    <context>
        <name>PatientSearch</name>
        <message>
            <source>Advanced search</source>
            <translation>Recherche avancée</translation>
        </message>
    </context>
    <context>
        <name>PatientSessionToolbox</name>
        <message>
            <source>Sessions</source>
            <translation>Sessions</translation>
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
        <message>
            <source>(UNKNOWN)</source>
            <translation>(INCONNU)</translation>
        </message>
    </context>
    <context>
        <name>QuitHeader</name>
        <message>
            <source>Quit Kelvo?</source>
            <translation>Quitter Kelvo ?</translation>
        </message>
    </context>
    <context>
        <name>QuitWidget</name>
        <message>
            <source>Quit</source>
            <translation>Quitter</translation>
        </message>
    </context>
    <context>
        <name>ReportDelegate</name>
        <message>
            <source>Report</source>
            <translation>Compte rendu</translation>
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
        <name>SelectPatientHeader</name>
        <message>
            <source>Select patient - Room </source>
            <translation>Sélection du patient - Salle </translation>
        </message>
        <message>
            <source>Select patient - All rooms</source>
            <translation>Sélection du patient - Toutes les salles</translation>
        </message>
    </context>
    <context>
        <name>SeriesDelegate</name>
        <message>
            <source>slices</source>
            <translation>coupes</translation>
        </message>
        <message>
            <source>local</source>
            <translation>local</translation>
        </message>
        <message>
            <source>remote</source>
            <translation>distant</translation>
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
        <name>SlideButton</name>
        <message>
            <source>Slide</source>
            <translation>Glisser</translation>
        </message>
    </context>
    <context>
        <name>StudyDelegate</name>
        <message>
            <source>Presentation states</source>
            <translation>États de présentation</translation>
        </message>
    </context>
    <context>
        <name>SubseriesDelegate</name>
        <message>
            <source>Sub-series %1</source>
            <translation>Sous-série %1</translation>
        </message>
    </context>
    <context>
        <name>TouchKeyboard</name>
        <message>
            <source>Enter</source>
            <translation>Entrée</translation>
        </message>
        <message>
            <source>Space</source>
            <translation>Espace</translation>
        </message>
    </context>
    <context>
        <name>UserLoginWidget</name>
        <message>
            <source>Welcome to %1

Please log in</source>
            <translation>Bienvenue dans %1

Veuillez vous connecter</translation>
        </message>
        <message>
            <source>User login</source>
            <translation>Identifiant</translation>
        </message>
        <message>
            <source>Password</source>
            <translation>Mot de passe</translation>
        </message>
        <message>
            <source>Log in</source>
            <translation>Se connecter</translation>
        </message>
        <message>
            <source>Login and/or password invalid</source>
            <translation>Identifiant et/ou mot de passe invalide</translation>
        </message>
        <message>
            <source>User not authorized</source>
            <translation>Utilisateur non autorisé</translation>
        </message>
    </context>
    <context>
        <name>WorklistWidget</name>
        <message>
            <source>All OK</source>
            <translation>Tout est en ordre</translation>
        </message>
        <message>
            <source>PATIENT VERIFICATION NEEDED</source>
            <translation>VÉRIFICATION DU PATIENT NÉCESSAIRE</translation>
        </message>
        <message>
            <source>NO DATA FOUND ON PACS</source>
            <translation>AUCUNE DONNÉE SUR LE PACS</translation>
        </message>
        <message>
            <source>(UNKNOWN)</source>
            <translation>(INCONNU)</translation>
        </message>
        <message>
            <source>No patient ID</source>
            <translation>Pas d'ID patient</translation>
        </message>
        <message>
            <source>Time: </source>
            <translation>Heure : </translation>
        </message>
        <message>
            <source>Duration: </source>
            <translation>Durée : </translation>
        </message>
        <message>
            <source>Room: </source>
            <translation>Salle : </translation>
        </message>
        <message>
            <source>Surgeon: </source>
            <translation>Chirurgien : </translation>
        </message>
        <message>
            <source>Status:</source>
            <translation>Statut :</translation>
        </message>
    </context>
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
        <message>
            <source>Session full</source>
            <translation>Session complète</translation>
        </message>
        <message>
            <source>This session already has as many viewers as it can take, so you could not join it.
Please try again when one of them has left.</source>
            <translation>Cette session a déjà autant de spectateurs qu'elle peut en accueillir : vous n'avez pas pu la rejoindre.
Veuillez réessayer quand l'un d'eux l'aura quittée.</translation>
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
            <source>A viewer joined this session (%1 watching)</source>
            <translation>Un spectateur a rejoint cette session (%1 en ligne)</translation>
        </message>
        <message>
            <source>A viewer left this session (%1 watching)</source>
            <translation>Un spectateur a quitté cette session (%1 en ligne)</translation>
        </message>
        <message>
            <source>Frames per second: %1
Decode time (ms): %2
Latency (ms): %3
Decoder backlog: %4
Bandwidth: %5 Kbyte/s</source>
            <translation>Images par seconde : %1
Temps de décodage (ms) : %2
Latence (ms) : %3
Retard du décodeur : %4
Bande passante : %5 ko/s</translation>
        </message>
    </context>
</TS>
