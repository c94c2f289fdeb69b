#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TFAbout;
}

// The start-up splash and, once the program runs, the about box: a borderless picture with the version,
// the build and, during start-up, what is being done. Before its first hide a click does nothing; after
// it the picture shows the hand cursor and a click closes the box.
class TFAbout : public QDialog
{
    Q_OBJECT
public:
    explicit TFAbout(QWidget *parent = nullptr);
    ~TFAbout() override;

    // Appends " " + the short version to the version caption and the build to the build caption.
    void showVersion(const QString &versionShort, const QString &build);
    // The progress text of the start-up, shown under the picture.
    void showToDo(const QString &text);
    // The start-up holds the loop while the splash shows: it is shown, given up to a second for the window
    // system to put it on the screen (with only the window system's own events processed), and painted.
    void showNow();
    // Paints what changed and hands it to the window system at once.
    void paintNow();
    bool clickCloses() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<Ui::TFAbout> ui;
};

// The splash at start-up, shown again as the about box.
extern TFAbout *FAbout;
