#pragma once
// TWindowPosSave: remembers where a form was and how it looked, between runs. The values live
// in QSettings (the registry on Windows, an INI file elsewhere), one group per form, all
// stored as strings.
#include <QObject>
#include <QStringList>

class QSettings;
class QWidget;

class TWindowPosSave : public QObject {
  public:
    // The owner is the form whose placement is kept; a non-form owner makes both operations
    // do nothing.
    explicit TWindowPosSave(QWidget* owner);
    ~TWindowPosSave() override;

    QStringList ImportantComponents() const { return importantComponents_; }
    void SetImportantComponents(const QStringList& names) { importantComponents_ = names; }
    // "Organisation\Application"; the part before the first backslash names the organisation.
    QString MainKey() const { return mainKey_; }
    void SetMainKey(const QString& key) { mainKey_ = key; }

    void LoadPlacement(bool loadComponents, bool loadForm);
    void SavePlacement();

  private:
    QWidget* Form() const;
    bool IsImportant(const QWidget* control) const;
    QList<QWidget*> ImportantControls(QWidget* form) const;
    void LoadControl(QSettings& settings, QWidget* control, const QString& prefix,
                     bool isForm) const;
    static void SaveControl(QSettings& settings, QWidget* control, const QString& prefix,
                            bool isForm);

    QStringList importantComponents_;
    QString mainKey_;
};

// The font height as the placement store keeps it: negative pixels, as the platform's
// font-height unit counts a font given in points (8 point at 96 dpi is -11).
int FontHeight(const QWidget* widget);
void SetFontHeight(QWidget* widget, int height);

// Whether the files QSettings reads for "Organisation\Application" are regular files of a
// settings file's size (or missing): opening a FIFO there would never return.
bool SettingsFilesSane(const QString& mainKey);
