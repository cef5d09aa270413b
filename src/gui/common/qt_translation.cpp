#include "gui/common/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

// Qt 6 moved the file dialog's file types ("Folder", "Drive", "%1 File") to a context its
// Russian translation does not have yet; they are still there under the file dialog's own.
class MovedTexts final : public QTranslator {
public:
    MovedTexts(const QTranslator& qt, QObject* parent) : QTranslator(parent), qt_(qt) {}

    QString translate(const char* context, const char* source, const char* disambiguation,
                      int n) const override {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0) {
            return QString();
        }
        return qt_.translate("QFileDialog", source, disambiguation, n);
    }

    bool isEmpty() const override { return false; }

private:
    const QTranslator& qt_;
};

} // namespace

bool InstallQtRussian() {
    // Owned by the application: they must outlive every window.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_ru"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    QCoreApplication::installTranslator(new MovedTexts(*translator, translator));
    return true;
}
