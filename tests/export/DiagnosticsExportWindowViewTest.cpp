// The export window over real monitors with scripted probes, on the virtual
// clock: the collecting and ready layouts, the card, copy and save through
// the desktop's clipboard and a real (non-blocking) file dialog.
#include "export/window/DiagnosticsExportWindowView.h"

#include "concurrency/RunLoop.h"
#include "export/report/DiagnosticsReportBuilder.h"
#include "export/window/DiagnosticsSharePreviewCard.h"
#include "export/window/ReportTransfer.h"
#include "qt/CapsuleBadge.h"
#include "qt/Palette.h"
#include "qt/SymbolRegistry.h"
#include "tests/export/ExportRig.h"
#include "tests/export/ReportSamples.h"
#include "tests/support/TempDir.h"
#include "tests/support/ViewFixture.h"
#include "tests/support/WidgetTesting.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace lumra {
namespace {

using namespace std::chrono_literals;
using test::labelsReadingMarkup;
using test::processQueuedEvents;
using test::saveScreen;
namespace Palette = WindowPalette;

// Reads the whole file as raw bytes, so the saved report can be compared byte for byte with the
// JSON the view showed. A path that cannot be opened gives an empty string, so the comparison
// fails.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every test gets a fresh rig and view. The rig has been monitoring for three virtual seconds
// before the view is built.
class ExportWindowTest : public test::VirtualClockViewTest {
protected:
    static void SetUpTestSuite() {
        // The locale and time zone are fixed once for the suite. That way the card's number and
        // date strings compare exactly on any machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        test::useTimeZone("UTC");
    }

    void SetUp() override {
        // Monitoring starts and the loop runs three seconds before the view exists, so the view is
        // built over an engine that is already running. The fixed size keeps the widths checked
        // later from depending on the screen.
        rig.startMonitoring();
        loop.advanceBy(3s);
        view = std::make_unique<DiagnosticsExportWindowView>(rig.engine());
        view->resize(1020, 700);
    }
    void TearDown() override {
        // The view is destroyed first and the loop is drained afterwards. Anything queued by the
        // view's destruction then runs while the rig still exists.
        view.reset();
        loop.runUntilIdle();
    }

    void showAndCollect() {
        // The view is shown, its queued show events run, and time moves thirty virtual seconds
        // ahead. If the report is not ready, the assertion records a fatal failure, but in gtest
        // that only returns from this helper, not from the calling test.
        view->show();
        processQueuedEvents();
        advance(30s);
        ASSERT_TRUE(view->model()->isReportReady());
    }

    template <class T> T* child(const char* name) const {
        // Finds a descendant of the view of type T by its object name.
        return test::namedChild<T>(view.get(), name);
    }
    // Uses isVisibleTo the view rather than isVisible, so the answer reflects the view's own
    // layout even while the view window is hidden.
    bool shown(const char* name) const { return child<QWidget>(name)->isVisibleTo(view.get()); }
    QString textOf(const char* name) const { return child<QLabel>(name)->text(); }
    QColor colorOf(const char* name) const {
        return child<QLabel>(name)->palette().color(QPalette::WindowText);
    }
    // Whether each checklist row is ticked, and its title's colour.
    std::vector<bool> ticks() const {
        std::vector<bool> result;
        // Rows stage0 to stage5 are read in order, so each index in the result is a stage index. A
        // row counts as ticked only when its title is drawn in the primary text colour.
        for (int i = 0; i < 6; ++i) {
            auto* row = child<QWidget>(QStringLiteral("stage%1").arg(i).toUtf8().constData());
            const QColor color = row->findChild<QLabel*>(QStringLiteral("stageTitle"))
                                     ->palette()
                                     .color(QPalette::WindowText);
            result.push_back(color == Palette::primaryText());
        }
        return result;
    }
    QString metricValue(int index) const {
        // Reads the value of the card metric named "metric<index>". If no such metric exists, the
        // result is an empty string instead of a dereferenced null.
        auto* metric = child<DiagnosticsCardMetric>(
            QStringLiteral("metric%1").arg(index).toUtf8().constData());
        return metric ? metric->value() : QString();
    }

    // The rig owns the engine and the scripted probes. It is declared before view, so it is
    // destroyed after it.
    test::ExportRig rig;
    std::unique_ptr<DiagnosticsExportWindowView> view;
};

TEST_F(ExportWindowTest, CollectingThenReadyLayouts) {
    view->show();
    processQueuedEvents();
    // Before the pipeline's first stage.
    EXPECT_EQ(textOf("statusLine"), "Collecting metrics...");
    EXPECT_EQ(static_cast<double>(child<QWidget>("progressBar")->width()), 380.0);
    EXPECT_EQ(ticks(), std::vector<bool>(6, false));
    EXPECT_TRUE(shown("progressView"));
    EXPECT_FALSE(shown("resultsRow"));
    EXPECT_FALSE(shown("regenerateButton"));
    EXPECT_FALSE(shown("actionMessage"));
    EXPECT_EQ(textOf("title"), "Diagnostics Export");
    EXPECT_EQ(textOf("subtitle"), "Create a complete diagnostics snapshot for export.");
    saveScreen(view.get(), "export-collecting-start");

    advance(600ms);
    // At 600 ms into the pipeline the status line names the channel stage.
    EXPECT_EQ(textOf("statusLine"), "Collecting channel info...");
    EXPECT_EQ(ticks(), (std::vector<bool>{true, true, true, false, false, false}))
        << "the stage in progress looks like those to come";
    saveScreen(view.get(), "export-collecting-channel");

    // Thirty more virtual seconds is well past the whole pipeline, so the ready layout must have
    // replaced the progress view.
    advance(30s);
    EXPECT_FALSE(shown("progressView"));
    EXPECT_TRUE(shown("resultsRow"));
    EXPECT_TRUE(shown("regenerateButton"));
    EXPECT_EQ(child<QAbstractButton>("regenerateButton")->toolTip(),
              "Collect metrics again and generate a new report");
    EXPECT_EQ(child<QWidget>("previewColumn")->width(), 350);
    auto* json = child<QPlainTextEdit>("jsonText");
    EXPECT_TRUE(json->isReadOnly());
    EXPECT_TRUE(json->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    // The editor must hold exactly the model's collected JSON. The comparison is done as
    // std::string, so any difference in characters or whitespace fails.
    EXPECT_EQ(json->toPlainText().toStdString(), *view->model()->collectedReportJSONString().get());
    EXPECT_EQ(json->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(child<QAbstractButton>("copyButton")->toolTip(), "Copy report");
    EXPECT_EQ(child<QAbstractButton>("copyButton")->accessibleName(), "Copy report");
    EXPECT_EQ(child<QAbstractButton>("shareButton")->toolTip(), "Share report");
    EXPECT_EQ(child<QWidget>("copyButton")->size(), QSize(28, 24));
    EXPECT_EQ(metricValue(6), "246 / 38 Mbps");
    EXPECT_EQ(metricValue(3), "12.3 ms");
    saveScreen(view.get(), "export-ready");
    EXPECT_TRUE(
        test::saveScreenWithFocus(view.get(), child<QWidget>("regenerateButton"), "export-focus"));
    // An empty list means no label in the view interprets its text as rich text.
    EXPECT_EQ(labelsReadingMarkup(view.get()), QStringList());

    // Regenerate: the card and the text go at once, the progress comes back.
    child<QAbstractButton>("copyButton")->click();
    // Copying first puts the action message on screen, so the checks below can show that
    // regenerating hides it again.
    processQueuedEvents();
    EXPECT_TRUE(shown("actionMessage"));
    child<QAbstractButton>("regenerateButton")->click();
    settle();
    EXPECT_TRUE(shown("progressView"));
    EXPECT_FALSE(shown("resultsRow"));
    EXPECT_FALSE(shown("regenerateButton"));
    EXPECT_FALSE(shown("actionMessage"));
    // The editor is emptied, not only hidden, so the old JSON is gone while the new collection
    // runs.
    EXPECT_TRUE(child<QPlainTextEdit>("jsonText")->toPlainText().isEmpty());
}

TEST_F(ExportWindowTest, TheCopySymbolFallsBackWhereTheSquaresAreMissing) {
    // square.on.square is absent from the test's symbol set, so the copy button must fall back to
    // doc.on.doc. The loop checks that each of the other named symbols is registered.
    ASSERT_FALSE(hasSymbol(QStringLiteral("square.on.square")));
    EXPECT_EQ(DiagnosticsExportWindowView::copySymbolName(), "doc.on.doc");
    EXPECT_TRUE(hasSymbol(QStringLiteral("doc.on.doc")));
    for (const char* symbol :
         {"square.and.arrow.up", "arrow.clockwise", "checkmark.seal.fill", "checkmark.circle.fill"})
        EXPECT_TRUE(hasSymbol(QString::fromUtf8(symbol))) << symbol;
}

TEST_F(ExportWindowTest, CopyPutsTheShownTextOnTheClipboard) {
    view->show();
    processQueuedEvents();
    // Seeding the clipboard with a marker shows afterwards that a copy tried before the report is
    // ready leaves the clipboard untouched.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    child<QAbstractButton>("copyButton")->click();
    // Not ready: the buttons are hidden, so the action goes through the model.
    view->model()->copyReport(*std::make_shared<ClipboardReportPasteboard>());
    // The model answers the early copy with a "still being collected" message in the secondary
    // colour and writes nothing.
    processQueuedEvents();
    EXPECT_EQ(textOf("actionMessage"), "Diagnostics report is still being collected.");
    EXPECT_EQ(colorOf("actionMessage"), Palette::secondaryText());
    EXPECT_EQ(QApplication::clipboard()->text(), "before");

    advance(30s);
    // Once the report is ready, the visible copy button puts the same JSON the editor shows onto
    // the clipboard, with a success-coloured message.
    child<QAbstractButton>("copyButton")->click();
    processQueuedEvents();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              *view->model()->collectedReportJSONString().get());
    EXPECT_EQ(textOf("actionMessage"), "Diagnostics report copied to clipboard.");
    EXPECT_EQ(colorOf("actionMessage"), Palette::successText());
    saveScreen(view.get(), "export-copied");
}

TEST_F(ExportWindowTest, SaveGoesThroughANonBlockingDialogAndWritesTheShownText) {
    showAndCollect();
    test::TempDir dir;
    // The view's default save panel is cast to the file-dialog panel so the test can reach the
    // dialog it opens. This relies on the view starting with that panel.
    auto* panel = static_cast<FileDialogReportSavePanel*>(view->savePanel().get());

    child<QAbstractButton>("shareButton")->click();
    processQueuedEvents();
    // The click has already returned while the dialog stays open, so openDialog is the test's only
    // handle on it.
    QFileDialog* dialog = panel->openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible()) << "the click returned with the dialog open";
    EXPECT_EQ(dialog->windowModality(), Qt::NonModal);
    EXPECT_EQ(dialog->parentWidget(), nullptr) << "a window of its own";
    EXPECT_EQ(dialog->windowTitle(), "Save Diagnostics Report");
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    // The dialog proposes the model's export file name as its initial selection.
    EXPECT_EQ(QFileInfo(dialog->selectedFiles().value(0)).fileName().toStdString(),
              view->model()->diagnosticsExportFileName());
    const std::string shownText = *view->model()->collectedReportJSONString().get();

    // Dismissed: nothing changes.
    dialog->reject();
    processQueuedEvents();
    EXPECT_FALSE(shown("actionMessage"));

    child<QAbstractButton>("shareButton")->click();
    processQueuedEvents();
    dialog = panel->openDialog();
    ASSERT_NE(dialog, nullptr);
    // The user types another name, with its folder.
    const QString target = QString::fromStdString(dir.path()) + "/chosen.json";
    // fileNameEdit is the name field of Qt's widget-based file dialog. The assertion stops the
    // test if that field is not there.
    auto* nameField = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(nameField, nullptr);
    // A full path typed into the name field overrides the dialog's current folder, so the file
    // lands in the temporary directory.
    nameField->setText(target);
    static_cast<QDialog*>(dialog)->accept();
    processQueuedEvents();
    // The bytes on disk equal the JSON captured before saving, and the message names only the
    // file, not its folder.
    EXPECT_EQ(readFile(target.toStdString()), shownText);
    EXPECT_EQ(textOf("actionMessage"), "Diagnostics report saved to chosen.json.");
    EXPECT_EQ(colorOf("actionMessage"), Palette::successText());
    saveScreen(view.get(), "export-saved");

    // A directory where the file should go: the desktop dialog would open
    // it, so a panel answers with it directly.
    const auto blocked = std::filesystem::path(dir.path()) / "blocked.json";
    // The inner folder makes the target a nonempty directory, so writing a file at that path
    // cannot succeed.
    std::filesystem::create_directories(blocked / "inside");
    // A panel that completes synchronously with its stored path and never opens a dialog. The
    // request it is given is ignored.
    struct AnsweringPanel final : ReportSavePanel {
        std::filesystem::path answer;
        void begin(Request,
                   std::function<void(std::optional<std::filesystem::path>)> completion) override {
            completion(answer);
        }
    };
    auto answering = std::make_shared<AnsweringPanel>();
    answering->answer = blocked;
    // Replacing the view's panel makes the next share click go through the answering panel.
    view->setSavePanel(answering);
    child<QAbstractButton>("shareButton")->click();
    processQueuedEvents();
    EXPECT_EQ(textOf("actionMessage"), "Failed to save diagnostics report.");
    EXPECT_EQ(colorOf("actionMessage"), Palette::errorText());
    // The failed save leaves the directory in place and creates nothing beside it. The temporary
    // folder still holds only its two entries.
    EXPECT_TRUE(std::filesystem::is_directory(blocked));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2)
        << "chosen.json and blocked.json only";
    saveScreen(view.get(), "export-save-failed");
}

TEST_F(ExportWindowTest, TheCardShowsTheReportAndItsCapsule) {
    using namespace std::chrono;
    // Each health state maps to a capsule word and a status colour. In every case the fill is that
    // colour at 0.95 opacity, with black text.
    for (auto [state, text, color] : std::vector<std::tuple<HealthState, QString, StatusColor>>{
             {HealthState::good, "GOOD", StatusColor::green},
             {HealthState::warning, "WARNING", StatusColor::yellow},
             {HealthState::poor, "POOR", StatusColor::orange},
             {HealthState::disconnected, "DISCONNECTED", StatusColor::gray}}) {
        auto input = test::fullReportInput();
        input.diagnosticsSnapshot->healthState = state;
        // The card is built straight from a report, without the window, so each state is checked
        // on its own.
        DiagnosticsSharePreviewCard card(buildDiagnosticsExportReport(input));
        EXPECT_EQ(card.capsule()->text(), text);
        EXPECT_EQ(card.capsule()->style().fill, withOpacity(statusColor(color), 0.95));
        EXPECT_EQ(card.capsule()->style().textColor, QColor(Qt::black));
        // The locale's medium styles: a narrow no-break space before AM.
        EXPECT_EQ(card.updatedLabel()->text(),
                  QString::fromUtf8("Updated Mar 1, 2026, 9:05:07\u202fAM"))
            << card.updatedLabel()->text().toStdString();
    }
    // A report built from empty input fills each of the seven metrics, metric0 to metric6, with
    // "Unavailable".
    DiagnosticsSharePreviewCard empty(buildDiagnosticsExportReport(test::emptyReportInput()));
    empty.resize(322, empty.sizeHint().height());
    for (int i = 0; i < 7; ++i) {
        auto* metric = empty.findChild<DiagnosticsCardMetric*>(QStringLiteral("metric%1").arg(i));
        ASSERT_NE(metric, nullptr);
        EXPECT_EQ(metric->value(), "Unavailable");
    }
    saveScreen(&empty, "export-card-empty");
}

TEST_F(ExportWindowTest, ALongNetworkNameShrinksThenIsCut) {
    auto input = test::fullReportInput();
    input.diagnosticsSnapshot->wifiSnapshot->ssid =
        "A rather long network name that cannot fit the card at all";
    DiagnosticsSharePreviewCard card(buildDiagnosticsExportReport(input));
    // At this width the long name does not fit, so the card first shrinks its font and then cuts
    // the text.
    card.resize(322, card.sizeHint().height());
    card.show();
    processQueuedEvents();
    auto* ssid = card.findChild<DiagnosticsCardMetric*>(QStringLiteral("metric0"));
    ASSERT_NE(ssid, nullptr);
    EXPECT_EQ(ssid->valueLabel()->font().pixelSize(), 9) << "0.8 of 11, rounded";
    // A trailing ellipsis character with no line break shows that the name was cut on one line
    // rather than wrapped.
    EXPECT_TRUE(ssid->valueLabel()->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(ssid->valueLabel()->text().count('\n'), 0);
    // The neighbouring metric keeps its full 11-pixel size, so the shrink applies only to the
    // value that overflows.
    auto* signal = card.findChild<DiagnosticsCardMetric*>(QStringLiteral("metric1"));
    EXPECT_EQ(signal->valueLabel()->font().pixelSize(), 11);
    saveScreen(&card, "export-card-long-ssid");
}

TEST_F(ExportWindowTest, AtTheWindowsMinimumSizeEveryActionShowsWithoutScrolling) {
    // The view is set to its minimum size before showing. Each of the three actions must then lie
    // inside the view's rect.
    view->resize(860, 580);
    showAndCollect();
    for (const char* name : {"regenerateButton", "copyButton", "shareButton"}) {
        auto* button = child<QWidget>(name);
        ASSERT_TRUE(button->isVisibleTo(view.get())) << name;
        // Each button's rect is mapped into view coordinates and must be wholly contained in the
        // view.
        const QRect onView(button->mapTo(view.get(), QPoint(0, 0)), button->size());
        EXPECT_TRUE(view->rect().contains(onView)) << name;
    }
    // Below it the window scrolls the view rather than squeezing it, and
    // nothing inside scrolls.
    EXPECT_EQ(view->minimumSize(), QSize(860, 580));
    // The view contains no scroll area at all.
    EXPECT_EQ(view->findChild<QScrollArea*>(), nullptr);
    saveScreen(view.get(), "export-minimum-size");
}

TEST_F(ExportWindowTest, HidingTheWindowCancelsItsCollectionWhichStillFinishes) {
    // With the speed runner's chunk duration at 30 s, the speed test is still running at 6 s, as
    // the assertion below requires.
    rig.speedRunner->chunkDuration = 30s;
    view->show();
    processQueuedEvents();
    advance(6s);
    ASSERT_EQ(view->model()->collectionMessage().get(), "Running speed test...");
    // The running task is captured before hiding, so its cancellation can be checked after the
    // view lets go of it.
    const auto testTask = rig.speedTest->runningTask();
    view->hide();
    settle();
    EXPECT_TRUE(testTask->isCancelled());
    // The cancelled collection still finishes a report. That report contains no "timed out" text,
    // so the cancelled speed test is not reported as a timeout.
    EXPECT_TRUE(view->model()->isReportReady());
    EXPECT_EQ(view->model()->collectedReportJSONString().get()->find("timed out"),
              std::string::npos);
}

} // namespace
} // namespace lumra

namespace lumra {
namespace {

// As the window host holds it: the view inside a window. Closing the window
// is the view leaving the screen; showing it again collects again.
TEST_F(ExportWindowTest, ClosingTheHostWindowCancelsItsCollection) {
    rig.speedRunner->chunkDuration = 30s;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // The layout hands the view to the window, so the fixture's pointer is released. TearDown's
    // reset then does nothing, and the window deletes the view when it goes out of scope.
    layout->addWidget(view.release());
    // The hosted view is found again through the window, since the fixture no longer holds it.
    auto* hosted = window.findChild<DiagnosticsExportWindowView*>();
    window.resize(1020, 700);
    window.show();
    processQueuedEvents();
    advance(6s);
    ASSERT_EQ(hosted->model()->collectionMessage().get(), "Running speed test...");
    const auto runningTask = rig.speedTest->runningTask();
    ASSERT_TRUE(runningTask.has_value());
    // The task is copied out of the optional, so it can still be checked after the window hides.
    const auto testTask = runningTask.value();

    // The task is not cancelled before hiding, so the cancellation seen below comes from the hide.
    EXPECT_FALSE(testTask.isCancelled());
    window.hide();
    settle();
    EXPECT_TRUE(testTask.isCancelled());
    EXPECT_TRUE(hosted->model()->isReportReady());

    // Showing the window again starts a fresh collection. The final hide cancels that one too, so
    // nothing is left collecting when the window is destroyed.
    window.show();
    settle();
    EXPECT_TRUE(hosted->model()->isCollectingReport().get()) << "shown again: a new collection";
    window.hide();
    settle();
}

} // namespace
} // namespace lumra

namespace lumra {
namespace {

TEST_F(ExportWindowTest, UnderAGermanLocaleTheCardKeepsItsPointAndDatesFollowTheLocale) {
    // German is the default only while the card is built. US English is restored straight away, so
    // everything after that line sees the suite's locale again.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    DiagnosticsSharePreviewCard card(buildDiagnosticsExportReport(test::fullReportInput()));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    auto* ping = card.findChild<DiagnosticsCardMetric*>(QStringLiteral("metric3"));
    ASSERT_NE(ping, nullptr);
    // Metric values keep a decimal point under German. The updated date uses the German order and
    // 24-hour time.
    EXPECT_EQ(ping->value(), "12.3 ms");
    EXPECT_EQ(card.findChild<DiagnosticsCardMetric*>(QStringLiteral("metric4"))->value(),
              "18.0 ms");
    const QString updated = card.updatedLabel()->text();
    EXPECT_EQ(updated, "Updated 01.03.2026, 09:05:07") << updated.toStdString();
}

} // namespace
} // namespace lumra
