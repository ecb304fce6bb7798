/*
 * Stores the position, size, visibility and font of a window, and the geometry of chosen controls
 * in it, through QSettings, and restores them. Loading and saving both first check that the
 * settings files are ordinary and small, because opening a QSettings already reads them. What was
 * read for the window is then limited to the screens present. A failed check makes loading do
 * nothing, while saving throws.
 */
#include "support/windowsPosSave.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>
#include <stdexcept>

#include "support/PlacementLimits.h"

namespace {

struct TKeyName {
    QString organisation, application;
};

// Splits at the first backslash only: "A\B\C" gives organisation "A" and application "B\C".
// Without one the application is empty.
TKeyName KeyName(const QString& mainKey) {
    const qsizetype cut = mainKey.indexOf('\\');
    return {cut < 0 ? mainKey : mainKey.left(cut), cut < 0 ? QString() : mainKey.mid(cut + 1)};
}

QSettings OpenKey(const QString& mainKey) {
    const TKeyName name = KeyName(mainKey);
    return QSettings(QSettings::UserScope, name.organisation, name.application);
}

// Missing, or a regular file of a placement's size: a FIFO would keep the window from ever
// appearing, a device or a huge file is no placement.
bool Sane(const QString& path) {
    struct stat st {};
    // A file not there yet is fine, as on a first start; any other failure, such as a denied
    // permission, counts as not sane.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return errno == ENOENT;
    return S_ISREG(st.st_mode) && st.st_size <= placement::kMaxSettingsBytes;
}

}  // namespace

// Opening the files is reading them, so their folder is found from a key of a name nobody
// uses, which has no files.
bool SettingsFilesSane(const QString& mainKey) {
    // The process number keeps the name from matching a real key.
    const QString unused = "tethra-unused-" + QString::number(QCoreApplication::applicationPid());
    const QString probe =
        QSettings(QSettings::NativeFormat, QSettings::UserScope, unused, "x").fileName();
    if (!QFileInfo(probe).isAbsolute()) return true;  // not a file (a registry)
    QDir folder = QFileInfo(probe).dir();
    // The probe's file lies in a folder named after its organisation; one level up is the folder
    // that holds all organisations.
    folder.cdUp();
    const TKeyName name = KeyName(mainKey);
    // Both files are checked because QSettings falls back from the application's file to the
    // organisation's for a value it lacks.
    return Sane(folder.filePath(name.organisation + "/" + name.application + ".conf")) &&
           Sane(folder.filePath(name.organisation + ".conf"));
}

namespace {

// The box around every screen's work area.
placement::Box ScreensBox() {
    QRect all;
    // Uniting with an empty rectangle gives the other one. With no screen the box stays 0 wide,
    // and ClampedToScreens then uses a box of its own.
    for (const QScreen* screen : QGuiApplication::screens()) all |= screen->availableGeometry();
    return {all.x(), all.y(), all.width(), all.height()};
}

// A missing value, or one that is not a decimal integer, keeps the current value.
int ReadInteger(const QSettings& settings, const QString& name, int current) {
    const QVariant value = settings.value(name);
    if (!value.isValid()) return current;
    bool ok = false;
    // Read by way of text because SaveControl stores numbers as strings.
    const int read = value.toString().toInt(&ok);
    return ok ? read : current;
}

bool ReadBool(const QSettings& settings, const QString& name, bool current) {
    return ReadInteger(settings, name, current ? 1 : 0) != 0;
}

}  // namespace

// Negative, meaning pixels. QFontInfo is asked because QFont itself reports -1 as pixel size when
// the font was set in points.
int FontHeight(const QWidget* widget) {
    return -QFontInfo(widget->font()).pixelSize();
}

// The sign is dropped, so -13 and 13 both set 13 pixels; 0 means no height and leaves the font
// alone.
void SetFontHeight(QWidget* widget, int height) {
    if (height == 0) return;
    QFont font = widget->font();
    font.setPixelSize(height < 0 ? -height : height);
    widget->setFont(font);
}

TWindowPosSave::TWindowPosSave(QWidget* owner) : QObject(owner) {}

TWindowPosSave::~TWindowPosSave() = default;

// Null when the owner is a control inside another window; loading and saving then do nothing.
QWidget* TWindowPosSave::Form() const {
    auto* owner = qobject_cast<QWidget*>(parent());
    return owner && owner->isWindow() ? owner : nullptr;
}

bool TWindowPosSave::IsImportant(const QWidget* control) const {
    return importantComponents_.contains(control->objectName(), Qt::CaseInsensitive);
}

// Depth first, each control before its own children, as the form holds them.
QList<QWidget*> TWindowPosSave::ImportantControls(QWidget* form) const {
    QList<QWidget*> found;
    // The search goes through all levels below the form. Child windows are left out, as their
    // position is relative to the screen and not to the form.
    for (QWidget* control : form->findChildren<QWidget*>())
        if (!control->isWindow() && IsImportant(control)) found.append(control);
    return found;
}

// Each value falls back to the control's present one, so a partly stored placement changes only
// what it holds. The prefix is empty for the form and the object name for a control, which keeps
// their keys apart within one group. Only the form is fitted to the screens.
void TWindowPosSave::LoadControl(QSettings& settings, QWidget* control, const QString& prefix,
                                 bool isForm) const {
    const int width = ReadInteger(settings, prefix + "Width", control->width());
    const int height = ReadInteger(settings, prefix + "Height", control->height());
    const int top = ReadInteger(settings, prefix + "Top", control->y());
    const int left = ReadInteger(settings, prefix + "Left", control->x());
    placement::Box box{left, top, width, height};
    if (isForm) box = placement::ClampedToScreens(box, ScreensBox());
    control->move(box.left, box.top);
    control->resize(box.width, box.height);
    const bool visible = ReadBool(settings, prefix + "Visible",
                                  isForm ? control->isVisible() : !control->isHidden());
    // Comes last, so that a window appears at its final place and size.
    control->setVisible(visible);
}

void TWindowPosSave::SaveControl(QSettings& settings, QWidget* control, const QString& prefix,
                                 bool isForm) {
    // A control in a form not yet shown is not visible even if nobody hid it, so for controls the
    // explicit hidden state is what counts.
    const bool visible = isForm ? control->isVisible() : !control->isHidden();
    settings.setValue(prefix + "Top", QString::number(control->y()));
    settings.setValue(prefix + "Left", QString::number(control->x()));
    settings.setValue(prefix + "Width", QString::number(control->width()));
    settings.setValue(prefix + "Height", QString::number(control->height()));
    settings.setValue(prefix + "Visible", QString(visible ? "1" : "0"));
}

void TWindowPosSave::LoadPlacement(bool loadComponents, bool loadForm) {
    QWidget* form = Form();
    // Must come before OpenKey, whose QSettings reads the files.
    if (!form || !SettingsFilesSane(mainKey_)) return;
    QSettings settings = OpenKey(mainKey_);
    settings.beginGroup(form->objectName());
    if (loadForm) {
        LoadControl(settings, form, QString(), true);
        const QVariant family = settings.value("Font");
        if (family.isValid()) {
            QFont font = form->font();
            font.setFamily(family.toString());
            form->setFont(font);
        }
        // The font keeps its own unit (points) unless another height was stored.
        const int height =
            placement::ClampedFontHeight(ReadInteger(settings, "FontSize", FontHeight(form)));
        // Comparing first leaves a font set in points untouched when the height is the same.
        if (height != FontHeight(form)) SetFontHeight(form, height);
    }
    if (loadComponents)
        for (QWidget* control : ImportantControls(form))
            LoadControl(settings, control, control->objectName(), false);
    settings.endGroup();
}

void TWindowPosSave::SavePlacement() {
    QWidget* form = Form();
    if (!form) return;
    // Saving reads the file first, to merge: one that is no placement is left as it is.
    if (!SettingsFilesSane(mainKey_)) throw std::runtime_error("Failed to set data for 'Top'");
    QSettings settings = OpenKey(mainKey_);
    settings.beginGroup(form->objectName());
    SaveControl(settings, form, QString(), true);
    settings.setValue("Font", form->font().family());
    settings.setValue("FontSize", QString::number(FontHeight(form)));
    for (QWidget* control : ImportantControls(form))
        SaveControl(settings, control, control->objectName(), false);
    settings.endGroup();
    // Writes now, so that status() below can report a failure; left to the destructor, the error
    // would go unseen.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw std::runtime_error("Failed to set data for 'Top'");
}
