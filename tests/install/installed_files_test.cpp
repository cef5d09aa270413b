// The files `cmake --install` lays out under /usr, checked where a desktop finds them: the menu
// entry and the software-centre file by their validators, the model file type by Qt's MIME
// database (which reads the installed package), the icons as images, the manual pages through
// groff, smo-run's page against its --help, and the package's copyright and changelog.
#include "engine/queuing_system.h"
#include "files/model_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <string>

namespace {

// INSTALL_ROOT must expand to a string literal, since it is joined to "/usr" at compile time.
// MetainfoIsValid hands the same root without "/usr" to the tree validator.
const QString kRoot = QStringLiteral(INSTALL_ROOT "/usr");
// The desktop entry, the metainfo and the MIME database are all compared with this one spelling,
// so the three cannot drift apart unnoticed.
const QString kModelType = QStringLiteral("application/x-smo-model");

// The path is given without a leading slash: "bin/smo-run" becomes INSTALL_ROOT/usr/bin/smo-run. A
// trailing slash is kept, which lets callers append a file name.
QString Installed(const QString& relative) {
    return kRoot + QLatin1Char('/') + relative;
}

// A file that cannot be opened gives an empty array, the same as an empty file, so a missing file
// shows up only when a caller checks the content.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The exit code starts at -1 and becomes a program's own code only after a normal exit, so
// comparing it with 0 also catches a program that never started or crashed.
struct ProcessResult {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs a program to its end: the input goes to its standard input, and both outputs are collected
// separately and decoded as UTF-8. Tests check the error text as well as the exit code, because a
// tool may warn and still return 0.
ProcessResult Run(const QString& program, const QStringList& arguments,
                  const QByteArray& input = {}) {
    QProcess process;
    process.start(program, arguments);
    ProcessResult result;
    // A tool absent from the machine ends here with -1 and a message in err, which tests that
    // print err show as the reason.
    if (!process.waitForStarted()) {
        result.err = program + QStringLiteral(" did not start");
        return result;
    }
    process.write(input);
    // Closing the channel gives the child its end of input. Without it groff, which reads the page
    // from standard input, would go on waiting, and so would the unlimited wait below.
    process.closeWriteChannel();
    // -1 removes Qt's default limit of 30 seconds, so a slow tool is not taken for a failed one.
    process.waitForFinished(-1);
    // After a crash the exit code has no meaning, so it is replaced by -1.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// The key=value lines of the desktop entry's main group.
QHash<QString, QString> DesktopKeys(const QByteArray& text) {
    QHash<QString, QString> keys;
    for (const QByteArray& raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw);
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // A line without "=" gives -1 and one with an empty key gives 0, so both are skipped along
        // with comments. The split is at the first "=", so a value may hold more of them.
        if (equals > 0 && !line.startsWith(QLatin1Char('#'))) {
            // Localised keys stay whole, as "Name[ru]". A key met twice keeps its last value.
            keys.insert(line.left(equals), line.mid(equals + 1));
        }
    }
    return keys;
}

// The long options a text names, as "--time".
QSet<QString> LongOptions(const QString& text) {
    QSet<QString> options;
    // The lookbehind refuses a "--" that follows a letter, digit, underscore or hyphen, so "a--b"
    // and "---" name no option. Inner hyphens are kept but a value is not: "--time=5" gives
    // "--time".
    static const QRegularExpression option(QStringLiteral("(?<![\\w-])--[a-z][a-z0-9-]*"));
    for (auto it = option.globalMatch(text); it.hasNext();) {
        // The set drops repeats and order, so two texts can be compared by which options they
        // name, however often they do.
        options.insert(it.next().captured());
    }
    return options;
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data is called before its
// partner and fills a table, and the partner then runs once per row. The class has no fields, so
// the tests share nothing but the installed tree and can run alone.
class InstalledFilesTest : public QObject {
    Q_OBJECT

private slots:
    void EveryFileInItsPlace();
    void EveryExampleInstalled();
    void IconsHaveTheirSizes();
    void DesktopEntryOpensModels();
    void MetainfoIsValid();
    void PackageDocumentsAgree();
    void ModelFilesAreRecognised_data();
    void ModelFilesAreRecognised();
    void ManualPagesRender_data();
    void ManualPagesRender();
    void RunPageListsTheOptionsOfHelp_data();
    void RunPageListsTheOptionsOfHelp();
};

void InstalledFilesTest::EveryFileInItsPlace() {
    const QStringList files = {
        "bin/smo-studio",
        "bin/smo-run",
        "bin/smo-report",
        "share/applications/smo-studio.desktop",
        "share/metainfo/smo-studio.metainfo.xml",
        "share/mime/packages/smo-studio.xml",
        "share/icons/hicolor/scalable/apps/smo-studio.svg",
        "share/man/man1/smo-studio.1.gz",
        "share/man/man1/smo-run.1.gz",
        "share/man/ru/man1/smo-studio.1.gz",
        "share/man/ru/man1/smo-run.1.gz",
        "share/man/man1/smo-report.1.gz",
        "share/man/ru/man1/smo-report.1.gz",
        "share/smo-studio/examples/README.md",
        "share/doc/smo-studio/copyright",
        "share/doc/smo-studio/changelog.gz",
        "share/smo-studio/examples/service_times.csv",
    };
    for (const QString& file : files) {
        // QVERIFY2 leaves the function at its first failure, so the message names the first file
        // that is missing.
        QVERIFY2(QFileInfo(Installed(file)).isFile(), qPrintable(file));
    }
    // isFile says nothing about permissions, and a program installed without its execute bit would
    // pass the loop above.
    QVERIFY(QFileInfo(Installed("bin/smo-studio")).isExecutable());
    QVERIFY(QFileInfo(Installed("bin/smo-run")).isExecutable());
    QVERIFY(QFileInfo(Installed("bin/smo-report")).isExecutable());
}

void InstalledFilesTest::EveryExampleInstalled() {
    const QStringList models = QDir(QStringLiteral(SOURCE_DIR "/examples"))
                                   .entryList({QStringLiteral("*.qsf")}, QDir::Files);
    // The floor keeps a wrong source path from passing: two empty lists would compare equal below.
    QVERIFY(models.size() >= 6);
    const QDir installed(Installed("share/smo-studio/examples"));
    // entryList sorts by name by default, so the lists can be compared directly. An extra model in
    // the installed directory fails as much as a missing one.
    QCOMPARE(installed.entryList({QStringLiteral("*.qsf")}, QDir::Files), models);
    for (const QString& model : models) {
        // The examples must be installed byte for byte.
        QCOMPARE(ReadAll(installed.filePath(model)),
                 ReadAll(QStringLiteral(SOURCE_DIR "/examples/") + model));
    }
}

void InstalledFilesTest::IconsHaveTheirSizes() {
    const QDir hicolor(Installed("share/icons/hicolor"));
    const QStringList sizes = {"16x16", "22x22", "24x24",   "32x32",
                               "48x48", "64x64", "128x128", "256x256"};
    for (const QString& size : sizes) {
        // The directory name gives the expected side: "128x128" cut at the first "x" gives 128.
        const int side = size.section(QLatin1Char('x'), 0, 0).toInt();
        QImage image(hicolor.filePath(size + QStringLiteral("/apps/smo-studio.png")));
        QVERIFY2(!image.isNull(), qPrintable(size));
        QCOMPARE(image.size(), QSize(side, side));
        QVERIFY(image.hasAlphaChannel());
        // Drawn, not blank: the corners stay transparent and the picture covers a fair share.
        QCOMPARE(qAlpha(image.pixel(0, side - 1)), 0);
        int opaque = 0;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                // A pixel counts as covered when it is more than half opaque, so faint antialiased
                // edges do not add to the sum.
                opaque += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
            }
        }
        // At 16x16 the limit is 256 / 4 = 64, so at least 65 pixels must be covered.
        QVERIFY2(opaque > side * side / 4, qPrintable(size));
    }
}

void InstalledFilesTest::DesktopEntryOpensModels() {
    const QString entry = Installed("share/applications/smo-studio.desktop");
    const ProcessResult check = Run(QStringLiteral("desktop-file-validate"), {entry});
    QVERIFY2(check.exitCode == 0, qPrintable(check.out + check.err));
    // Not even a hint: one main category, so the menu lists the program once.
    QVERIFY2(check.out.isEmpty() && check.err.isEmpty(), qPrintable(check.out + check.err));

    const QHash<QString, QString> keys = DesktopKeys(ReadAll(entry));
    // %f hands the program a single file, the one being opened.
    QCOMPARE(keys.value("Exec"), QStringLiteral("smo-studio %f"));
    // Lists in a desktop entry end with a semicolon, so it is part of the expected value.
    QCOMPARE(keys.value("MimeType"), kModelType + QLatin1Char(';'));
    QCOMPARE(keys.value("Categories"), QStringLiteral("Education;Math;"));
    // value() gives an empty string for an absent key, so a missing key fails here like an empty
    // one.
    for (const char* key : {"Name", "Name[ru]", "Comment", "Comment[ru]"}) {
        QVERIFY2(!keys.value(QString::fromLatin1(key)).isEmpty(), key);
    }
    QVERIFY(keys.value("Name[ru]") != keys.value("Name"));
    QVERIFY(keys.value("Comment[ru]").contains(QStringLiteral("массового обслуживания")));
    // The program and the icon the entry names are installed.
    QVERIFY(QFileInfo(Installed("bin/") + keys.value("Exec").section(' ', 0, 0)).isExecutable());
    // The entry gives the icon as a bare name, so the directory and the extension are added here.
    QVERIFY(QFileInfo(Installed("share/icons/hicolor/scalable/apps/") + keys.value("Icon") +
                      QStringLiteral(".svg"))
                .isFile());
}

void InstalledFilesTest::MetainfoIsValid() {
    const QString metainfo = Installed("share/metainfo/smo-studio.metainfo.xml");
    const ProcessResult check =
        Run(QStringLiteral("appstream-util"), {"validate-relax", "--nonet", metainfo});
    QVERIFY2(check.exitCode == 0, qPrintable(check.out + check.err));

    // The reference validator, on the installed tree with its menu entry. The component id is
    // the name the program is known by (menu entry, icon, file type): the validator only warns
    // that it is not a reverse domain name, the project having no domain.
    const ProcessResult reference =
        Run(QStringLiteral("appstreamcli"),
            {"validate-tree", "--no-net", "--pedantic",
             "--override=cid-desktopapp-is-not-rdns=info", QStringLiteral(INSTALL_ROOT)});
    QVERIFY2(reference.exitCode == 0, qPrintable(reference.out + reference.err));
    // Error lines are looked for in the output too, so the test does not rest on the exit code
    // alone.
    QVERIFY2(!reference.out.contains(QStringLiteral("E: ")), qPrintable(reference.out));

    const QString text = QString::fromUtf8(ReadAll(metainfo));
    // The launchable is the installed menu entry and the media type is the installed one.
    QVERIFY(text.contains(QStringLiteral("<launchable type=\"desktop-id\">smo-studio.desktop<")));
    // The closing "<" pins the end of the type, so a longer type that merely begins with this one
    // does not match.
    QVERIFY(text.contains(QStringLiteral("<mediatype>") + kModelType + QStringLiteral("<")));
    QVERIFY(text.contains(QStringLiteral("<project_license>GPL-3.0-or-later</project_license>")));
    QVERIFY(text.contains(QStringLiteral("<metadata_license>FSFAP</metadata_license>")));
    // The match is on text, not on parsed XML: the element must have the version first, then the
    // date, and close itself.
    QVERIFY(text.contains(
        QStringLiteral("<release version=\"" SMO_VERSION "\" date=\"" SMO_RELEASE_DATE "\"/>")));
    // A screenshot needs a web address, which the project has not: the pictures are in the
    // package, the metainfo names none.
    QVERIFY(!text.contains(QStringLiteral("<screenshot")));
    for (const char* picture : {"main-window.png", "experiment-window.png"}) {
        const QString path = Installed("share/smo-studio/screenshots/") + QLatin1String(picture);
        // QImage is null for a missing file and for one it cannot decode, so this covers both.
        QVERIFY2(!QImage(path).isNull(), qPrintable(path));
    }
}

// The package's copyright file is in the machine-readable format and licenses the program under
// the GPL, version 3 or later; the changelog's release is the project's, by its maintainer.
void InstalledFilesTest::PackageDocumentsAgree() {
    const QString copyright =
        QString::fromUtf8(ReadAll(Installed("share/doc/smo-studio/copyright")));
    QVERIFY(copyright.startsWith(QStringLiteral(
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n")));
    // The line breaks on both sides make this match a whole line, not a part of a longer one.
    QVERIFY(copyright.contains(QStringLiteral("\nFiles: *\n")));
    QVERIFY(copyright.contains(QStringLiteral("\nLicense: GPL-3+\n")));
    QVERIFY(copyright.contains(QStringLiteral("\"/usr/share/common-licenses/GPL-3\"")));
    QVERIFY(copyright.contains(QStringLiteral("\nUpstream-Contact: " SMO_MAINTAINER "\n")));
    // Only the head of the licence is compared. An unreadable file gives an empty array and fails
    // too.
    QVERIFY(ReadAll(QStringLiteral(SOURCE_DIR "/LICENSE"))
                .startsWith("                    GNU GENERAL PUBLIC LICENSE\n"
                            "                       Version 3, 29 June 2007\n"));
    QVERIFY(ReadAll(QStringLiteral(SOURCE_DIR "/README.md"))
                .contains("SPDX-License-Identifier: GPL-3.0-or-later"));

    const ProcessResult changelog =
        Run(QStringLiteral("gzip"), {"-dc", Installed("share/doc/smo-studio/changelog.gz")});
    QCOMPARE(changelog.exitCode, 0);
    QVERIFY2(changelog.out.startsWith(QStringLiteral("smo-studio (" SMO_VERSION ") unstable;")),
             qPrintable(changelog.out));
    // An entry's closing line has two spaces between the maintainer and the date. The date check
    // below relies on the same pair of spaces.
    QVERIFY2(changelog.out.contains(QStringLiteral("\n -- " SMO_MAINTAINER "  ")),
             qPrintable(changelog.out));
    QVERIFY(!QStringLiteral(SMO_MAINTAINER).contains(QStringLiteral("@localhost")));
    // The changelog's date is the metainfo's release date.
    const ProcessResult date =
        Run(QStringLiteral("date"),
            {"-u", "-d", changelog.out.section(QStringLiteral("  "), -1).trimmed(), "+%Y-%m-%d"});
    // The text after the changelog's last double space is a date, which the date program turns
    // into year-month-day. With -u the day is counted in UTC, so 01:00 at +0300 belongs to the day
    // before.
    QCOMPARE(date.out.trimmed(), QStringLiteral(SMO_RELEASE_DATE));
}

// Each row gives a file name, its content, the way to match it and whether the type must be the
// model's. Rows matched by name have no content and rows matched by content have no extension, so
// only one of the two can decide.
void InstalledFilesTest::ModelFilesAreRecognised_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("model");

    const QByteArray example = ReadAll(QStringLiteral(SOURCE_DIR "/examples/mm1.qsf"));
    // Stops an unreadable example from becoming a row with empty content.
    QVERIFY(example.startsWith("NAME"));
    // The longest name a model file can hold puts the description tag at its farthest place.
    CQueuingSystem longName;
    longName.name = std::string(255, 'x');
    const std::vector<uint8_t> bytes = WriteModelBytes(longName, nullptr);
    const QByteArray farthest(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    // The tag takes 4 bytes, the length 1 and the name 255, so the description tag begins at 4 + 1
    // + 255 = 260.
    QCOMPARE(farthest.indexOf("DESC"), 260);

    const int byName = int(QMimeDatabase::MatchExtension);
    const int byContent = int(QMimeDatabase::MatchContent);
    QTest::newRow("extension") << "mm1.qsf" << QByteArray() << byName << true;
    QTest::newRow("capital extension") << "MM1.QSF" << QByteArray() << byName << true;
    QTest::newRow("content of an example") << "model" << example << byContent << true;
    QTest::newRow("content, longest name") << "model" << farthest << byContent << true;
    // The literal is split after \x05 because "abcde" are hexadecimal digits too and would be read
    // as part of the escape.
    QTest::newRow("name tag, no description") << "notes"
                                              << QByteArray("NAME\x05"
                                                            "abcde and some more text")
                                              << byContent << false;
    // Here the tag begins at 4 + 258 = 262, past the farthest place a real model can have it.
    QTest::newRow("description too far")
        << "notes" << QByteArray("NAME").append(QByteArray(258, 'x')).append("DESC") << byContent
        << false;
}

void InstalledFilesTest::ModelFilesAreRecognised() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(int, mode);
    QFETCH(bool, model);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    // Closing writes out the buffered bytes, so the database sees the whole content when it opens
    // the file by its path.
    file.close();
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchMode(mode));
    // Comparing two booleans lets the same line check the rows that must match and those that must
    // not.
    QCOMPARE(type.name() == kModelType, model);
    if (model) {
        QCOMPARE(type.comment().isEmpty(), false);
        // The type must descend from plain binary data, not from text.
        QVERIFY(type.inherits(QStringLiteral("application/octet-stream")));
    }
}

void InstalledFilesTest::ManualPagesRender_data() {
    QTest::addColumn<QString>("page");
    for (const char* page :
         {"man1/smo-studio.1.gz", "man1/smo-run.1.gz", "man1/smo-report.1.gz",
          "ru/man1/smo-studio.1.gz", "ru/man1/smo-run.1.gz", "ru/man1/smo-report.1.gz"}) {
        // The relative path names the row, so a failure tells both the language and the program.
        QTest::newRow(page) << Installed(QStringLiteral("share/man/") + QString::fromLatin1(page));
    }
}

// Renders a page as a reader's man would: groff with every warning on, no hyphenation and lines
// long enough that no option is broken, as plain text.
static ProcessResult RenderPage(const QString& page) {
    const ProcessResult unzipped = Run(QStringLiteral("gzip"), {"-dc", page});
    // A failed unpacking is returned as it is, so the caller sees gzip's code and message.
    if (unzipped.exitCode != 0) {
        return unzipped;
    }
    // -k converts the input's encoding, which the Russian pages need. The options after -P go to
    // the terminal driver and turn off escape sequences and overstriking, which would otherwise
    // split the words the tests search for.
    return Run(QStringLiteral("groff"),
               {"-k", "-man", "-Tutf8", "-ww", "-rLL=400n", "-rHY=0", "-P-cbou"},
               unzipped.out.toUtf8());
}

void InstalledFilesTest::ManualPagesRender() {
    QFETCH(QString, page);
    const ProcessResult rendered = RenderPage(page);
    QVERIFY2(rendered.exitCode == 0, qPrintable(rendered.err));
    // groff can warn and still exit with 0, so the page is accepted only if the error output is
    // empty.
    QVERIFY2(rendered.err.isEmpty(), qPrintable(rendered.err));
    // "smo-run.1.gz" loses its last suffix and then everything from the first dot, which leaves
    // "smo-run". The rendered page must then hold "smo-run(1)".
    const QString program = QFileInfo(page).completeBaseName().section('.', 0, 0);
    QVERIFY(rendered.out.contains(program + QStringLiteral("(1)")));
    QVERIFY(rendered.out.contains(QStringLiteral(".qsf")));
}

void InstalledFilesTest::RunPageListsTheOptionsOfHelp_data() {
    QTest::addColumn<QString>("page");
    QTest::newRow("en") << Installed("share/man/man1/smo-run.1.gz");
    QTest::newRow("ru") << Installed("share/man/ru/man1/smo-run.1.gz");
}

void InstalledFilesTest::RunPageListsTheOptionsOfHelp() {
    QFETCH(QString, page);
    const ProcessResult help = Run(QStringLiteral(SMO_RUN_PATH), {"--help"});
    QCOMPARE(help.exitCode, 0);
    const QSet<QString> helpOptions = LongOptions(help.out);
    // One known option must be found first, because two empty sets would also be equal below.
    QVERIFY(helpOptions.contains(QStringLiteral("--encoding")));
    const ProcessResult rendered = RenderPage(page);
    QCOMPARE(rendered.exitCode, 0);
    const QSet<QString> pageOptions = LongOptions(rendered.out);
    // Equality works both ways: an option missing from the page fails, and so does one the help no
    // longer has.
    QCOMPARE(pageOptions, helpOptions);
    // Every option heads a description of its own, as in the help.
    for (const QString& option : helpOptions) {
        // The option must come first on an indented line, alone or after its short form, as in
        // "-h, --help". The multiline flag lets ^ match at every line, and the word boundary keeps
        // "--time" from matching "--times".
        const QRegularExpression heading(QStringLiteral("^\\s+(-\\w, )?") +
                                             QRegularExpression::escape(option) +
                                             QStringLiteral("\\b"),
                                         QRegularExpression::MultilineOption);
        QVERIFY2(heading.match(rendered.out).hasMatch(), qPrintable(option));
    }
    QVERIFY(rendered.out.contains(QStringLiteral("-h, --help")));
    // The exit codes of the help are the page's.
    for (const char* code : {"0", "2", "3", "4"}) {
        // The code must stand alone on an indented line, so a digit inside a sentence does not
        // count.
        const QRegularExpression line(QStringLiteral("^\\s+") + QLatin1String(code) +
                                          QStringLiteral("\\s*$"),
                                      QRegularExpression::MultilineOption);
        QVERIFY2(line.match(rendered.out).hasMatch(), code);
    }
}

// This main creates a QCoreApplication, so the tests need no display. QImage works without one.
QTEST_GUILESS_MAIN(InstalledFilesTest)
#include "installed_files_test.moc"
