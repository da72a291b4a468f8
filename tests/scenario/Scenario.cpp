/*
 * Runs the program on a scripted DOS machine and keeps what happened for tests to check. The
 * setters fill config and the key queue and must come before Run, which builds the machine from
 * them, pushes the keys and runs ProgramMain. During the run the machine calls back through
 * config.hooks, and each command or key adds a screen snapshot taken by Now. The free functions at
 * the end supply expected texts and file contents.
 */
#include "scenario/Scenario.h"

#include <stdexcept>

#include "emu/ScreenCells.h"
#include "emu/dos/MemoryVolume.h"
#include "flow/MainSequence.h"

std::string Screen::Row(int row) const {
    return ScreenRow(cells.data(), row);
}

std::string Screen::Text() const {
    return ScreenCellsText(cells.data(), Blanks::Cut);
}

Scenario::Scenario() : a(MemoryVolume::Create()), c(MemoryVolume::Create()) {
    config.drives['A'] = a;
    config.drives['C'] = c;
    config.start = "A:\\";
    config.floppyVerifyAx = {uint16_t{0x0000}, std::nullopt};
    // Holds this object's address, so the object must stay in place while the machine runs.
    config.hooks = this;
}

Scenario& Scenario::Keys(const std::string& keys) {
    // A name before :: is looked up among namespaces and types, so Keys here does not mean this
    // method.
    for (char ch : keys) keys_.push_back(Keys::CharKey(ch));
    return *this;
}

Scenario& Scenario::Key(KeyStroke key) {
    keys_.push_back(key);
    return *this;
}

Scenario& Scenario::Adapter(AdapterProfile profile, SecondDisplay second) {
    config.adapter = AdapterSetup{profile, second};
    return *this;
}

Scenario& Scenario::Start(const std::string& path) {
    config.start = path;
    return *this;
}

Scenario& Scenario::Floppy(char drive, uint16_t verifyAx) {
    config.floppyVerifyAx[drive - 'A'] = verifyAx;
    return *this;
}

Scenario& Scenario::Space(char drive, FreeSpace answer) {
    config.freeSpace[drive] = answer;
    return *this;
}

RunOutcome Scenario::Run() {
    // pc is set before the machine runs because the hooks call Now, which reads it. It stays alive
    // afterwards so that tests can inspect memory and video.
    pc = std::make_unique<EmulatedPc>(config);
    for (KeyStroke k : keys_) pc->keyboard().Push(k);
    return pc->Run(ProgramMain);
}

Screen Scenario::Now() const {
    auto cells = pc->video().Screen();
    return Screen{std::vector<uint8_t>(cells.begin(), cells.end())};
}

std::vector<uint8_t> Scenario::File(const std::shared_ptr<Volume>& v,
                                    const std::string& path) const {
    auto bytes = v->GetFile(path);
    // A missing file throws, so an empty result means a file that exists with length zero.
    if (!bytes) throw std::runtime_error("no file " + path);
    return *bytes;
}

bool Scenario::Exists(const std::shared_ptr<Volume>& v, const std::string& path) const {
    return v->GetFile(path).has_value();
}

std::string Scenario::Transcript() const {
    std::string all;
    for (const Screen& s : screensAtKey) all += s.Text();
    return all;
}

void Scenario::CommandHanded(const std::string& line) {
    commands.push_back(line);
    screensAtCommand.push_back(Now());
    if (onCommand) onCommand(line);
}

void Scenario::ToneStarted(uint32_t frequency) {
    tones.push_back(frequency);
}

void Scenario::KeyTaken(const std::vector<uint8_t>&) {
    // Stored before onKey is called, which receives the index of this very screen.
    screensAtKey.push_back(Now());
    if (onKey) onKey(screensAtKey.size() - 1);
}

const std::vector<std::string>& IntroductionScreen() {
    static const std::vector<std::string> rows = {
        "",
        "Because Vantorix III makes full use of the capabilities of your",
        "computer, it must be installed before it can be played.  The",
        "installation will take about one minute.",
        "",
        "To install Vantorix III on a hard or floppy disk, please enter",
        "the drive letter to which you would like the files copied.",
        "For hard disk users, a subdirectory will be created (default: VT3),",
        "and all program files will be copied to this subdirectory.",
        "",
        "For floppy disk users, all files will copied to",
        "your disk, but no subdirectory will be created.",
        "",
        "Do you wish to proceed with the installation? (Y/N) ",
    };
    return rows;
}

std::vector<uint8_t> Bytes(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

// An empty text stays empty, and one that exactly fills 128 bytes gets no filler. CGA with CR LF,
// 5 bytes, gains 123.
std::vector<uint8_t> Padded(const std::string& text) {
    std::vector<uint8_t> bytes = Bytes(text);
    while (bytes.size() % 128 != 0) bytes.push_back(0x1A);
    return bytes;
}

std::vector<uint8_t> TitleFile(uint16_t offset, const std::vector<uint8_t>& data, uint16_t segment,
                               uint8_t marker) {
    // The field has 16 bits, so data may be at most 65,535 bytes. Words go low byte first: 4,000
    // bytes give A0h 0Fh and, with the 7-byte header, a file of 4,007.
    const uint16_t length = static_cast<uint16_t>(data.size());
    const uint8_t header[7] = {marker,
                               static_cast<uint8_t>(segment),
                               static_cast<uint8_t>(segment >> 8),
                               static_cast<uint8_t>(offset),
                               static_cast<uint8_t>(offset >> 8),
                               static_cast<uint8_t>(length),
                               static_cast<uint8_t>(length >> 8)};
    std::vector<uint8_t> file(sizeof header + data.size());
    std::copy(std::begin(header), std::end(header), file.begin());
    std::copy(data.begin(), data.end(), file.begin() + sizeof header);
    return file;
}
