// The rules button: the rule book in a window over the table, showing the game's information page
// of the platform's web site when the site answers, otherwise the rule book that comes with the
// program.
#include "ui/table/select_form.h"
#include "ui/table/table.h"
#include "ui/window/dialog_place.h"
#include "ui/window/main_form.h"

#include <QFile>
#include <QLabel>
#include <QUrl>
#include <memory>

static void registerRuleBook() {
    Q_INIT_RESOURCE(rule_book);
}

namespace vantrel::table {

namespace {

constexpr QSize kBookSize{560, 440};
constexpr int kMargin = 8;
constexpr int kCloseSize = 20;

const QString kBookName = QStringLiteral("RuleBook");
const QString kTextName = QStringLiteral("RuleBookText");

QString ruleBookText() {
    [[maybe_unused]] static const bool registered = (registerRuleBook(), true);
    QFile book(QStringLiteral(":/rules/rules.md"));
    if (!book.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(book.readAll());
}

// Made on first use and owned by the table window, like the other dialogs of the table.
QWidget* makeRuleBook(QWidget& table) {
    auto window = std::make_unique<QWidget>(&table);
    window->setObjectName(kBookName);
    window->setWindowTitle(QStringLiteral("游戏规则"));
    window->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    window->setFixedSize(kBookSize);
    window->setStyleSheet(QStringLiteral("QWidget { background: #1d3b2a; color: #fff4c8; }"
                                         "QTextBrowser { background: #fbf6e4; color: #202020; }"));
    auto* text = new platform::WebPane(window.get()); // owned by the window
    text->setObjectName(kTextName);
    text->setGeometry(kMargin, kCloseSize + kMargin, kBookSize.width() - 2 * kMargin,
                      kBookSize.height() - kCloseSize - 2 * kMargin);
    // Unlike the advertisement panes, the book is read to its end.
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* title = new QLabel(window->windowTitle(), window.get()); // owned by the window
    title->setGeometry(kMargin, 4, kBookSize.width() / 2, kCloseSize);
    auto* close = new ClickLabel(QStringLiteral("×"), window.get()); // owned by the window
    close->setObjectName(QStringLiteral("RuleBookClose"));
    close->setAlignment(Qt::AlignCenter);
    close->setCursor(Qt::PointingHandCursor);
    close->setGeometry(kBookSize.width() - kCloseSize - 4, 4, kCloseSize, kCloseSize);
    QWidget* made = window.release();
    close->onClick = [made] { made->hide(); };
    return made;
}

bool isWebPage(const QUrl& page) {
    return page.scheme() == QStringLiteral("http") || page.scheme() == QStringLiteral("https");
}

} // namespace

void TablePresentation::showRuleBook() {
    QWidget* window = ruleBook();
    if (window == nullptr) window = makeRuleBook(form_);
    showCentredOverTable(*window, &form_);
}

QWidget* TablePresentation::ruleBook() const {
    return form_.findChild<QWidget*>(kBookName, Qt::FindDirectChildrenOnly);
}

QString TablePresentation::gameInfoAddress() const {
    QString site = form_.host().webAddress();
    while (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    return site + QStringLiteral("/gameinfo/vantrel/index.php");
}

void TablePresentation::openGameInfo() {
    // Like the other dialog buttons, a second click puts the rule book away.
    if (QWidget* book = ruleBook(); book != nullptr && book->isVisible()) {
        book->hide();
        return;
    }
    QWidget* book = ruleBook();
    if (book == nullptr) book = makeRuleBook(form_);
    auto& text = *book->findChild<platform::WebPane*>(kTextName);
    const QUrl page(gameInfoAddress());
    // Only a web page is asked for; the book comes up once the site has answered either way, so
    // it never shows a page half loaded.
    if (!isWebPage(page)) {
        text.setMarkdown(ruleBookText());
        showRuleBook();
        return;
    }
    text.onPageShown = [this] { showRuleBook(); };
    text.onNavigateError = [this, &text] {
        text.setMarkdown(ruleBookText());
        showRuleBook();
    };
    text.Navigate(page.toString());
}

} // namespace vantrel::table
