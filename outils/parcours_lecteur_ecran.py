#!/usr/bin/env python3
"""The journey walked with the keyboard alone while the Orca screen reader listens.

Run by outils/parcours_lecteur_ecran.sh inside its own D-Bus session. Starts Xvfb, the
accessibility bus, the demo site, Orca (its debug log records every "SPEECH OUTPUT", with or
without a speech synthesizer) and the program; then presses keys with xdotool, one step at a
time, and prints what Orca said during each step. Exits non-zero when a step's expected words
were not spoken. Only the processes it started are stopped, by their process ids.
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import pyatspi

ENTREE = "Return"


class Banc:
    def __init__(self, build, travail):
        self.build = build
        self.travail = travail
        self.processus = []
        self.journal_orca = os.path.join(travail, "orca.log")
        self.position = 0
        self.entamee = ""
        self.env = dict(os.environ)
        self.processus_site = None

    def lancer(self, commande, **options):
        p = subprocess.Popen(commande, **options)
        self.processus.append(p)
        return p

    def arreter(self):
        for p in reversed(self.processus):
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()

    # --- the stack --------------------------------------------------------------------------

    def ecran(self):
        for numero in range(90, 130):
            if not os.path.exists("/tmp/.X11-unix/X%d" % numero) and not os.path.exists("/tmp/.X%d-lock" % numero):
                break
        affichage = ":%d" % numero
        self.lancer(["Xvfb", affichage, "-screen", "0", "1024x900x24", "-nolisten", "tcp"],
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            if os.path.exists("/tmp/.X11-unix/X%d" % numero):
                break
            time.sleep(0.1)
        self.env["DISPLAY"] = affichage
        os.environ["DISPLAY"] = affichage

    def bus_accessibilite(self):
        self.lancer(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env=self.env,
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1.5)

    def site(self):
        journal = os.path.join(self.travail, "site.log")
        with open(journal, "w") as sortie:
            self.processus_site = self.lancer([os.path.join(self.build, "velmarin-site-demo"), "--port", "0",
                                               "--dossier", os.path.join(self.travail, "site")],
                                              stdout=sortie, stderr=subprocess.STDOUT)
        for _ in range(300):
            texte = open(journal, encoding="utf-8").read()
            if re.search(r"^Le site écoute", texte, re.M):
                adresse = re.search(r"^  Adresse : (.*)$", texte, re.M).group(1)
                autorite = re.search(r"^  Autorité de certification : (.*)$", texte, re.M).group(1)
                return adresse, autorite
            time.sleep(0.1)
        sys.exit("the demo site did not start:\n" + open(journal).read())

    def arreter_site(self):
        """Stops the demo site, by its process id: the program's next requests are refused."""
        p = self.processus_site
        if p is not None and p.poll() is None:
            p.send_signal(signal.SIGTERM)
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait(5)

    def orca(self):
        env = dict(self.env, HOME=os.path.join(self.travail, "maison"))
        os.makedirs(env["HOME"], exist_ok=True)
        reglages = os.path.join(self.travail, "orca")
        os.makedirs(reglages, exist_ok=True)
        # No synthesizer: Orca still composes and logs every utterance, and never waits on a
        # speech server that cannot start here.
        # Its debug log written line by line, so that each step reads what was said during it.
        with open(os.path.join(reglages, "orca-customizations.py"), "w") as personnalisation:
            personnalisation.write("import orca.speech\norca.speech.init = lambda: None\n"
                                   "import orca.debug\n"
                                   "if orca.debug.debugFile:\n"
                                   "    orca.debug.debugFile.reconfigure(line_buffering=True)\n")
        self.lancer(["orca", "--replace", "-u", reglages, "--debug-file=" + self.journal_orca], env=env,
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            if os.path.exists(self.journal_orca) and "SPEECH OUTPUT" in open(self.journal_orca, errors="replace").read():
                break
            time.sleep(0.2)
        time.sleep(2)

    def programme(self, adresse, autorite):
        env = dict(self.env, VELMARIN_SITE=adresse, VELMARIN_CERTIFICATS=autorite, QT_QPA_PLATFORM="xcb",
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1",
                   XDG_DATA_HOME=os.path.join(self.travail, "donnees"), LC_ALL="C.UTF-8")
        self.lancer([os.path.join(self.build, "velmarin")], env=env,
                    stdout=open(os.path.join(self.travail, "programme.log"), "w"), stderr=subprocess.STDOUT)
        fenetre = None
        for _ in range(100):
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "VELMARIN"],
                               capture_output=True, text=True, env=self.env)
            if r.stdout.split():
                fenetre = r.stdout.split()[0]
                break
            time.sleep(0.2)
        if not fenetre:
            sys.exit("the window never appeared")
        subprocess.run(["xdotool", "windowfocus", "--sync", fenetre], env=self.env)
        time.sleep(2)

    # --- keys and what was said --------------------------------------------------------------

    def touche(self, *touches):
        for t in touches:
            subprocess.run(["xdotool", "key", "--clearmodifiers", t], env=self.env)
            time.sleep(0.35)

    def taper(self, texte):
        subprocess.run(["xdotool", "type", "--delay", "120", texte], env=self.env)
        time.sleep(0.3)

    def paroles(self):
        """What Orca said since the last call. An utterance of several lines (a banner with one line
        per failed source) goes on in the log on lines indented by 18 spaces; an entry is read only
        once the next one has begun, so that one cut by the read is read whole the next time."""
        with open(self.journal_orca, encoding="utf-8", errors="replace") as journal:
            journal.seek(self.position)
            texte = self.entamee + journal.read()
            self.position = journal.tell()
        lignes = texte.split("\n")
        # The last line may be unfinished, and the entry it belongs to may go on.
        fin = len(lignes) - 1
        while fin > 0 and (lignes[fin] == "" or lignes[fin].startswith(" " * 18)):
            fin -= 1
        self.entamee = "\n".join(lignes[fin:])
        entrees = []
        for ligne in lignes[:fin]:
            if ligne.startswith(" " * 18) and entrees:
                entrees[-1] += "\n" + ligne[18:]
            else:
                entrees.append(ligne)
        dits = []
        for entree in entrees:
            m = re.search(r"SPEECH OUTPUT: '(.*?)'\s*(?:voice=\w+)?\s*\{", entree, re.S)
            if m and m.group(1).strip():
                dits.append(m.group(1).replace("\n", " "))
        return dits


def application():
    bureau = pyatspi.Registry.getDesktop(0)
    for i in range(bureau.childCount):
        app = bureau.getChildAtIndex(i)
        if app is not None and app.name and "velmarin" in app.name.lower():
            return app
    return None


def focalise():
    app = application()
    if app is None:
        return None
    pile = [app]
    while pile:
        noeud = pile.pop()
        try:
            etat = noeud.getState()
            if etat.contains(pyatspi.STATE_FOCUSED) and noeud.getRole() not in (pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW):
                return noeud
            if etat.contains(pyatspi.STATE_SHOWING) or noeud.getRole() in (pyatspi.ROLE_APPLICATION, pyatspi.ROLE_FRAME):
                pile.extend(noeud.getChildAtIndex(i) for i in range(noeud.childCount))
        except Exception:
            continue
    return None


def nom_focalise():
    noeud = focalise()
    return noeud.name if noeud is not None else None


def attendre_focus(nom, delai=20):
    fin = time.time() + delai
    while time.time() < fin:
        if nom_focalise() == nom:
            return True
        time.sleep(0.3)
    return False


def tabuler_jusqua(banc, nom, essais=60):
    for _ in range(essais):
        if nom_focalise() == nom:
            return
        banc.touche("Tab")
    raise RuntimeError("Tab never reaches %r (focus on %r)" % (nom, nom_focalise()))


def aller_a_onglet(banc, nom):
    """Tab stops on the selected tab of the bottom bar; the arrows go from tab to tab."""
    for _ in range(60):
        noeud = focalise()
        if noeud is not None and noeud.getRole() == pyatspi.ROLE_PAGE_TAB:
            break
        banc.touche("Tab")
    for _ in range(4):
        if nom_focalise() == nom:
            return
        banc.touche("Right")
    raise RuntimeError("the arrows never reach the tab %r" % nom)


def taper_au_pave(banc, chiffres):
    """The digits typed on the keyboard's main row, as the keypads take them."""
    for c in chiffres:
        banc.touche(c)


def valider_au_pave(banc, chiffres):
    """The digits, then Enter, which does what the keypad's validation key does."""
    taper_au_pave(banc, chiffres)
    banc.touche(ENTREE)


def cocher(banc, nom):
    """Ticks the box if it is not ticked yet (the space may remember a previous choice)."""
    tabuler_jusqua(banc, nom)
    noeud = focalise()
    if noeud is None or not noeud.getState().contains(pyatspi.STATE_CHECKED):
        banc.touche("space")


def main():
    arguments = argparse.ArgumentParser()
    arguments.add_argument("--build", required=True)
    arguments.add_argument("--travail", required=True)
    options = arguments.parse_args()

    # A stopped walk still stops what it started.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    banc = Banc(options.build, options.travail)
    echecs = []
    try:
        banc.ecran()
        banc.bus_accessibilite()
        adresse, autorite = banc.site()
        banc.orca()
        banc.programme(adresse, autorite)

        premiere = [True]

        def etape(titre, action, attendus, focus=None, delai=15.0, interdits=()):
            """Runs one step, then listens until every expected word was said (or the delay runs
            out) and a moment more, so that what a step makes Orca say is filed under it. Words
            in `interdits` must not have been said during the step."""
            if premiere[0]:
                premiere[0] = False  # what the window said when it opened belongs to the first step
            else:
                banc.paroles()
            try:
                action()
            except RuntimeError as erreur:
                echecs.append("%s: %s" % (titre, erreur))
            if focus:
                attendre_focus(focus)
            dits = []
            fin = time.time() + delai
            while True:
                dits += banc.paroles()
                tout = " ".join(dits)
                if all(a in tout for a in attendus) or time.time() > fin:
                    break
                time.sleep(0.3)
            time.sleep(1.5)
            dits += banc.paroles()
            print("\n== " + titre)
            for d in dits:
                print("   Orca: " + d)
            tout = " ".join(dits)
            for a in attendus:
                if a not in tout:
                    echecs.append("%s: never said %r" % (titre, a))
                    print("   MISSING: " + a)
            for i in interdits:
                if i in tout:
                    echecs.append("%s: said %r" % (titre, i))
                    print("   SAID, NOT TO BE: " + i)

        etape("Space code screen", lambda: attendre_focus("Code de l’espace"), ["Code de l’espace"])
        etape("Wrong space code, Enter", lambda: (banc.taper("99999999"), banc.touche(ENTREE)), ["inconnu"],
              focus="Code de l’espace")
        etape("Right code, box ticked with Space, Enter on Continuer",
              lambda: (banc.taper("48151623"), cocher(banc, "Me reconnaître sur cet appareil pendant 30 jours"),
                       tabuler_jusqua(banc, "Continuer"), banc.touche(ENTREE)),
              ["Cet appareil est reconnu", "Claire"])
        etape("Enter on Claire's tile", lambda: banc.touche(ENTREE), ["1 push button"], focus="1")
        etape("Wrong personal code 1111, validated",
              lambda: valider_au_pave(banc, "1111"),
              ["chiffre sur 4 saisi", "incorrect"], focus="1")
        etape("Personal code 2580, validated",
              lambda: valider_au_pave(banc, "2580"),
              ["Ma session page tab"], focus="Ma session")
        etape("Header's refresh button", lambda: tabuler_jusqua(banc, "Actualiser"), ["Actualiser push button"])
        etape("Card tab, reached with the arrows", lambda: aller_a_onglet(banc, "Ma carte"), ["Ma carte page tab"])
        etape("Enter on Afficher le numéro complet",
              lambda: (tabuler_jusqua(banc, "Afficher le numéro complet"), banc.touche(ENTREE)),
              ["Ma carte page tab", "1 push button"], focus="1", interdits=["Dépensé sur la période"])
        etape("Wrong card code 1111, validated",
              lambda: valider_au_pave(banc, "1111"),
              ["Code de carte incorrect"], focus="1")
        # Claire's card number on the demo site: never said unless the user goes to it.
        numero = "9999 0417 2586 3301"
        etape("Card code 4821, validated: the panel announced, not the number",
              lambda: valider_au_pave(banc, "4821"),
              ["Numéro complet affiché. Il se voilera automatiquement au bout de dix secondes."],
              interdits=["0417 2586"])
        etape("Tab: the number, read on demand", lambda: banc.touche("Tab"), [numero], focus=numero)
        etape("Ten seconds later: the veil", lambda: None,
              ["Le numéro est de nouveau masqué.", "Recommencer le parcours push button"])
        etape("Enter on Recommencer le parcours", lambda: banc.touche(ENTREE), ["Afficher le numéro complet push button"])
        etape("Site stopped, Enter on Actualiser: the banner, one line per source",
              lambda: (banc.arreter_site(), tabuler_jusqua(banc, "Actualiser"), banc.touche(ENTREE)),
              ["Ma session : Pas de connexion au serveur (connexion refusée)",
               "Le marché : Pas de connexion au serveur (connexion refusée)",
               "Ma carte : Pas de connexion au serveur (connexion refusée)"])
        etape("Enter on Actualiser again: the banner said again", lambda: banc.touche(ENTREE),
              ["Ma session : Pas de connexion au serveur (connexion refusée)"])
        etape("Profile tab, reached with the arrows", lambda: aller_a_onglet(banc, "Profil"), ["Profil page tab"])
        # A page that holds controls is said by its tab's name alone, not as a page to scroll
        # with pieces of its texts.
        etape("Tab into the profile page: its button, the page by its name",
              lambda: tabuler_jusqua(banc, "Se déconnecter"), ["Profil page tab", "Se déconnecter push button"],
              interdits=["page à faire défiler", "Autorité parentale"])
        etape("Tab round the window: back on the selected tab",
              lambda: aller_a_onglet(banc, "Profil"), ["Profil page tab"])
        etape("Enter on Se déconnecter: the dialog, named",
              lambda: (tabuler_jusqua(banc, "Se déconnecter"), banc.touche(ENTREE)),
              ["Se déconnecter ? dialog", "Annuler push button"])
        etape("Tab, Enter on the dialog's Se déconnecter: the site is away, the notice says so",
              lambda: (banc.touche("Tab"), banc.touche(ENTREE)),
              ["Code de l’espace", "La session n’a pas pu être fermée sur le serveur"])
    finally:
        banc.arreter()

    print()
    if echecs:
        print("Steps whose words were not spoken:")
        for e in echecs:
            print("  - " + e)
        return 1
    print("Every step's result was spoken.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
