// The operating-system interfaces the client uses, each substituted by a small layer of our own:
// folders, the screen size seen at start-up, the previous-instance test, clocks and waits, the
// message box, the window registry (find a window by title, post and send window messages) and
// the stream socket and the embedded web pane. Nothing else of the client touches the operating
// system directly.
#pragma once

#include <QByteArray>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTextBrowser>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QObject;
class QSocketNotifier;

namespace vantrel::platform {

class PageFetcher;
struct PageResult;

// ---- folders ----------------------------------------------------------------------------------

// What keeps the runtime folder from being this user's private folder.
enum class FolderFault {
    kNone,
    kCannotCreate,
    kNotAFolder,
    kSymbolicLink,
    kOtherOwner,
    kNotPrivate
};
struct FolderCheck {
    std::filesystem::path path;
    FolderFault fault = FolderFault::kNone;
};

// Per-user folder for window endpoints and the instance lock, mode 0700; VANTREL_RUNTIME_DIR
// overrides it. Made when missing; the check says what is wrong with it when it cannot be used.
FolderCheck CheckRuntimeDir();
// The folder when it can be used, else empty.
std::filesystem::path RuntimeDir();

// Folder of the executable; VANTREL_PROGRAM_DIR overrides it.
std::filesystem::path ProgramDir();
// Folder of the executable itself, whatever VANTREL_PROGRAM_DIR says.
std::filesystem::path ExecutableDir();

// The per-user data folder: $XDG_DATA_HOME/vantrel, else ~/.local/share/vantrel. Not made here.
std::filesystem::path UserDataDir();

// Where the client finds its files. An installed client (or a package extracted into any root)
// has its shipped files in <program>/../share/vantrel and keeps the user's own in the per-user
// data folder; a build tree has the sounds in <program>/../common and everything else beside
// the program, which is where the build writes them.
struct ClientFolders {
    // The sound tree: music/, pk/, voices/ and qmxpa/.
    std::filesystem::path sounds;
    // The quick-phrase file to read: the user's own when installed and present, else the shipped.
    std::filesystem::path phrases;
    // Where the records file is kept while that folder can be written.
    std::filesystem::path records;
    // Where the records go when `records` cannot be written.
    std::filesystem::path userData;
    // The sound device over Qt Multimedia, a module loaded at the first sound: <program>/../lib/
    // vantrel when installed, beside the program in a build tree.
    std::filesystem::path soundModule;
    // The web pane's page fetcher over Qt Network, a module loaded at the first web navigation;
    // it lies beside the sound module.
    std::filesystem::path webModule;
    // Every picture of the table, read as it is first shown: shipped beside the other shared
    // files when installed, beside the program in a build tree.
    std::filesystem::path pictures;
};
// The file names of the picture pack and of the sound and web modules (the build names them so
// too).
inline constexpr char kPicturePackFile[] = "pictures.pack";
inline constexpr char kSoundModuleFile[] = "vantrel_sound_qt.so";
inline constexpr char kWebModuleFile[] = "vantrel_web_qt.so";
ClientFolders FindClientFolders(const std::filesystem::path& program,
                                const std::filesystem::path& userData);
// The folders of this process: FindClientFolders(ProgramDir(), UserDataDir()).
ClientFolders ThisClientsFolders();
// The picture pack of this process. The pack is part of the program, like its code, so it is
// found from where the executable really is: VANTREL_PROGRAM_DIR moves the files the client
// reads and writes beside itself, not the program.
std::filesystem::path ThisPicturePack();

// ---- screen -----------------------------------------------------------------------------------

// Screen size in pixels as start-up sees it; VANTREL_SCREEN_SIZE=WxH fixes it (tests, headless).
QSize ScreenSizePixels();
// The part of that screen windows may cover (without panels and docks), in pixels; with
// VANTREL_SCREEN_SIZE the whole fixed screen from its top left corner.
QRect WorkAreaPixels();

// ---- previous-instance test -------------------------------------------------------------------

// Takes the lock named `name` in the runtime folder for the rest of the process (the lock dies
// with its process, so a crash leaves none behind). Another live process holding it is told apart
// from a runtime folder, or a lock file in it, that cannot be used.
enum class InstanceLock { kTaken, kHeldByAnotherCopy, kFolderUnusable };
InstanceLock AcquireInstanceLock(const QString& name);

// ---- clocks and waits -------------------------------------------------------------------------

double SecondsSinceMidnight();
std::uint32_t Milliseconds(); // monotonic, wraps like a 32-bit multimedia clock

// Blocks the thread; no events are processed.
void SleepSeconds(double seconds);
// Process pending events until the time has passed.
void WaitSeconds(double seconds);
void WaitMilliseconds(std::int16_t milliseconds);

// ---- message box ------------------------------------------------------------------------------

// A modal box with an OK button. With VANTREL_MESSAGEBOX=log the box is written to stderr as
// "messagebox: <title>: <text>" and dismissed at once.
void ShowMessageBox(const QString& text, const QString& title);
// What shows a message box: ShowMessageBox, or whatever a test reads the boxes with.
using MessageBoxShower = std::function<void(const QString& text, const QString& title)>;

// ---- window registry --------------------------------------------------------------------------

inline constexpr std::uint32_t kSysCommand = 0x0112;
inline constexpr std::int64_t kScRestore = 0xF120;
inline constexpr std::int64_t kScMinimize = 0xF020;

struct WindowMessage {
    std::uint32_t number = 0;
    std::int64_t wParam = 0;
    std::int64_t lParam = 0;
};

using WindowProcedure = std::function<std::int64_t(const WindowMessage&)>;

// A titled top-level window, reachable by other processes through its endpoint in the runtime
// folder. Messages are handled on the owner's event loop by the installed procedure; posted ones
// in the order they were posted.
class WindowEndpoint {
public:
    WindowEndpoint();
    ~WindowEndpoint();
    WindowEndpoint(const WindowEndpoint&) = delete;
    WindowEndpoint& operator=(const WindowEndpoint&) = delete;

    // False when a live window already carries the title or the runtime folder is unusable.
    bool Register(const QString& title);
    void Unregister();
    bool IsRegistered() const;
    QString Title() const { return title_; }

    // Installs a procedure and returns the one it replaces, so the new one can chain to it.
    WindowProcedure SetProcedure(WindowProcedure procedure);

private:
    std::int64_t Deliver(const WindowMessage& message);
    void DeliverPosted();
    void OnNewConnection();

    // The listening socket and the notifier that accepts its connections on the owner's loop.
    int listener_ = -1;
    std::unique_ptr<QSocketNotifier> acceptor_;
    // Posted messages not yet handled, oldest first.
    std::deque<WindowMessage> posted_;
    QString path_;
    QString title_;
    WindowProcedure procedure_;
};

// Where a window can be reached; only meaningful while its owner keeps it registered.
struct WindowHandle {
    QString endpoint;
};

std::optional<WindowHandle> FindWindowByTitle(const QString& title);
// Fire and forget; false when the window is gone.
bool PostWindowMessage(const WindowHandle& window, const WindowMessage& message);
// Waits for the handler's result; nothing when the window is gone or does not answer.
std::optional<std::int64_t> SendWindowMessage(const WindowHandle& window,
                                              const WindowMessage& message);

// ---- stream socket ----------------------------------------------------------------------------

// A TCP stream socket with the interface of the socket control the client was written against:
// a state value (0 closed, 7 connected, 4 resolving, 6 connecting, 8 closing), a data-arrival
// event with the byte count, and a close event raised only when the peer ends the connection.
// The remote host is an address or a name; a name is looked up on a thread of its own, and each
// of its addresses is tried in turn until one takes the connection.
class StreamSocket {
public:
    static constexpr int kClosed = 0;
    static constexpr int kResolving = 4;
    static constexpr int kConnecting = 6;
    static constexpr int kConnected = 7;
    static constexpr int kClosing = 8;

    StreamSocket();
    ~StreamSocket();
    StreamSocket(const StreamSocket&) = delete;
    StreamSocket& operator=(const StreamSocket&) = delete;

    QString remoteHost;
    std::uint16_t remotePort = 0;

    // Drops any connection of its own (raising no close event), then connects.
    void Connect();
    void Close();
    int State() const { return state_; }
    // Everything is written, in order: what the system does not take now goes when it can.
    // Nothing is written while not connected.
    void Send(const std::uint8_t* data, std::size_t size);
    QByteArray ReadAll();

    std::function<void(int bytes)> onDataArrival;
    std::function<void()> onClose;

private:
    // One address of the remote host, as the system's look-up gave it.
    struct Address;
    // A look-up running on its thread; its result is dropped once the socket has left it.
    struct Lookup;

    // The addresses getaddrinfo gives for the host, in its order; AI_NUMERICHOST in `flags` asks
    // only whether the host is written as an address, without asking any name service.
    static std::vector<Address> Resolve(const std::string& host, std::uint16_t port, int flags);
    void TryAddresses(std::vector<Address> addresses);
    void TryNextAddress();
    void OnWritable();
    void OnReadable();
    std::size_t WriteSome(const std::uint8_t* data, std::size_t size);
    void WriteUnsent();
    void Release();

    int state_ = kClosed;
    int descriptor_ = -1;
    std::vector<Address> addresses_;
    std::shared_ptr<Lookup> lookup_;
    // Receives the look-up's result on the socket's thread; lives as long as the socket.
    std::unique_ptr<QObject> resultReceiver_;
    std::unique_ptr<QSocketNotifier> readable_;
    std::unique_ptr<QSocketNotifier> writable_;
    QByteArray received_;
    QByteArray unsent_;
};

// ---- web pane -------------------------------------------------------------------------------

// The embedded page of the table: fetches an http or https address and shows the page as rich
// text. It runs no scripts and loads nothing the page links to, so a page can show text and
// layout but never act. The three notifications of the browser control it stands for come in
// their order: the document is available, the page has been shown; or the navigation failed
// (any other scheme, a network error, an HTTP error status, a page over kMaximumPageBytes, or no
// web module to fetch with: see page_fetcher.h).
class WebPane : public QTextBrowser {
public:
    static constexpr qint64 kMaximumPageBytes = 1 << 20;
    static constexpr int kTimeoutMilliseconds = 15000;

    explicit WebPane(QWidget* parent = nullptr);
    ~WebPane() override;

    // Cancels a navigation still running, then starts this one.
    void Navigate(const QString& address);
    QString Address() const { return address_; }

    std::function<void()> onDocumentComplete;
    std::function<void()> onPageShown;
    std::function<void()> onNavigateError;

private:
    // The fetcher of the web module, loaded at the first web navigation; null when it cannot be.
    PageFetcher* Fetcher();
    void Finish(const PageResult& result);

    std::unique_ptr<PageFetcher> fetcher_;
    QString address_;
};

} // namespace vantrel::platform
