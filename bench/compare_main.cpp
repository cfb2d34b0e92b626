// Side-by-side measurement of every operation against two peers on the same
// picture in the same run: memcpy of the work buffer (the memory-bandwidth
// limit) and the nearest OpenCV function, where one exists. Prints CSV:
//   operation,size,threads,load,path,glarion_mpix_s,peer,peer_mpix_s,ratio
// Every operation is timed on two paths: "direct", inside the caller's
// direct access (the operation alone), and "tool", outside it, bitmap to
// bitmap, as the tool runs it (the write-back into the bitmap included).
// Fields holding a comma or a quote are quoted.
// Megapixels are source pixels per second: the median of several batches,
// each at least 0.2 s of timed calls. Before every timed call the picture is
// restored (outside the timing), so each call sees the same content.
// Pictures below 256 K pixels stay on one thread in the component, and so
// does their memcpy; "threads" is the setting of the line.
//
// Options: --filter TEXT (operations whose name contains TEXT),
//          --sizes WxH[,WxH...], --threads N|all[,N|all...] (default 1,all),
//          --batches N (default 5),
//          --under-load (every line measured twice: on a quiet machine, load
//          "quiet", and with one busy process per core running beside it,
//          load "busy").
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <glarion/glarion.h>
#include "cases.h"
#include "operation.h"

using glarion::TGlarion;
using glarion::TGlarionKernel;

namespace {

using TClock = std::chrono::steady_clock;

struct TSize {
    int32_t W, H;
};

enum class TContent { Random, Smooth };

// --- pictures ------------------------------------------------------------------

std::unique_ptr<platform::TBitmap> MakePicture(TSize S, TContent Content, uint32_t Seed) {
    platform::TSurface s;
    s.Width = S.W;
    s.Height = S.H;
    s.Pixels.resize(size_t(S.W) * size_t(S.H));
    std::mt19937 rng(Seed);
    for (int32_t y = 0; y < S.H; ++y)
        for (int32_t x = 0; x < S.W; ++x) {
            uint32_t p;
            if (Content == TContent::Random) {
                p = rng();
            } else {
                // Slow waves with a little noise: neighbours are close.
                auto ch = [&](double phase) {
                    const double v = 128 + 90 * std::sin(x / 41.0 + phase) * std::cos(y / 29.0 - phase);
                    return uint32_t(std::clamp(int(v) + int(rng() % 7) - 3, 0, 255));
                };
                p = ch(0) | ch(1) << 8 | ch(2) << 16;
            }
            s.Pixels[size_t(y) * size_t(S.W) + size_t(x)] = p | 0xFF000000u;
        }
    auto b = std::make_unique<platform::TBitmap>();
    b->SetImage(std::move(s), platform::pf24bit);
    return b;
}

// --- timing --------------------------------------------------------------------

int gBatches = 5;
constexpr double kBatchSeconds = 0.2;

// Mpix/s of Run, Prepare called untimed before each call.
double Measure(double Pixels, const std::function<void()>& Prepare, const std::function<void()>& Run) {
    Prepare();
    Run();  // warm-up: first touch of memory, thread start
    std::vector<double> rates;
    for (int b = 0; b < gBatches; ++b) {
        double seconds = 0;
        long calls = 0;
        while (seconds < kBatchSeconds) {
            Prepare();
            const auto t0 = TClock::now();
            Run();
            seconds += std::chrono::duration<double>(TClock::now() - t0).count();
            ++calls;
        }
        rates.push_back(Pixels * double(calls) / seconds / 1e6);
    }
    std::sort(rates.begin(), rates.end());
    return rates[rates.size() / 2];
}

// memcpy of the rows of a W x H buffer, in the component's own row bands and
// threads, so that both sides of the comparison split the work alike.
void ParallelCopy(uint8_t* Dst, const uint8_t* Src, size_t Stride, TSize S) {
    glarion::ForEachRowBand(S.H, S.W, [&](int32_t First, int32_t Last) {
        std::memcpy(Dst + size_t(First) * Stride, Src + size_t(First) * Stride, size_t(Last - First) * Stride);
    });
}

// --- load ----------------------------------------------------------------------

// One spinning child process per core while alive: the machine as a CI
// runner or a compiling desktop sees it.
class TBusyMachine {
public:
    explicit TBusyMachine(int Processes) {
        for (int i = 0; i < Processes; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                volatile unsigned long spins = 0;
                for (;;) spins = spins + 1;
            }
            if (pid > 0) FChildren.push_back(pid);
        }
        usleep(100000);  // let the scheduler spread them over the cores
    }
    TBusyMachine(const TBusyMachine&) = delete;
    TBusyMachine& operator=(const TBusyMachine&) = delete;
    ~TBusyMachine() {
        for (const pid_t pid : FChildren) kill(pid, SIGKILL);
        for (const pid_t pid : FChildren) waitpid(pid, nullptr, 0);
    }

private:
    std::vector<pid_t> FChildren;
};

// --- CSV -------------------------------------------------------------------------

std::string CsvField(const std::string& Text) {
    if (Text.find_first_of(",\"\n") == std::string::npos) return Text;
    std::string quoted = "\"";
    for (const char c : Text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

// Megapixels per second of one operation on each path.
struct TRates {
    double Direct, Tool;
};

void PrintLines(const std::string& Operation, TSize S, int Threads, const char* Load, TRates Mine,
                const std::string& Peer, double Theirs) {
    for (const auto& [path, mine] : {std::pair{"direct", Mine.Direct}, std::pair{"tool", Mine.Tool}})
        std::printf("%s,%dx%d,%d,%s,%s,%.0f,%s,%.0f,%.2f\n", CsvField(Operation).c_str(), S.W, S.H, Threads, Load,
                    path, mine, CsvField(Peer).c_str(), Theirs, mine / Theirs);
    std::fflush(stdout);
}

// --- operations ------------------------------------------------------------------

struct TPeer {
    std::string Name;
    std::function<void(const cv::Mat& Src, const cv::Mat& Other, cv::Mat& Dst)> Run;
};

struct TCase {
    std::string Name;
    std::function<void(TGlarion&, const platform::TBitmap& Other)> Run;
    std::vector<TPeer> Peers;
    TContent Content = TContent::Random;
    bool Resizing = false;  // replaces the picture or changes its size: reloaded before each call
};

cv::Mat Kernel3(std::initializer_list<float> Screen, float Scale) {
    cv::Mat k(3, 3, CV_32F);
    auto it = Screen.begin();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) k.at<float>(r, c) = *it++ * Scale;
    return k;
}

cv::Mat ByteTable(const std::function<uint8_t(int)>& F) {
    cv::Mat t(1, 256, CV_8U);
    for (int i = 0; i < 256; ++i) t.at<uint8_t>(i) = F(i);
    return t;
}


// The same weights for OpenCV: its rows run top-down.
cv::Mat PeerKernel(const TGlarionKernel& K) {
    cv::Mat k(K.Height(), K.Width(), CV_32F);
    for (int32_t r = 0; r < K.Height(); ++r)
        for (int32_t c = 0; c < K.Width(); ++c)
            k.at<float>(K.Height() - 1 - r, c) = float(K.Values(c, r)) / float(K.Divisor());
    return k;
}

template <class F>
void ConvertAll(TGlarion& G, F Fn) {
    const auto& h = G.BitmapInfo().bmiHeader;
    static std::vector<decltype(Fn(glarion::TRGBPixel{}))> out;
    out.resize(size_t(h.biWidth));
    for (int32_t r = 0; r < h.biHeight; ++r) {
        const glarion::TScanline row = G.ScanLine(r);
        for (int32_t c = 0; c < h.biWidth; ++c) out[size_t(c)] = Fn(row.Pixels(c));
        asm volatile("" : : "r"(out.data()) : "memory");
    }
}

TPeer Filter2D(const cv::Mat& K) {
    return {"cv::filter2D", [K](const cv::Mat& s, const cv::Mat&, cv::Mat& d) { cv::filter2D(s, d, -1, K); }};
}

// The peers of the table's cases, by case name; morphology and median run
// on random and on smooth pictures. A kernel case's peer is made from its
// own kernel.
struct TPeerSet {
    std::vector<TPeer> Peers;
    bool Smooth = false;  // also on a smooth picture
};

std::map<std::string, TPeerSet> PointPeers() {
    std::map<std::string, TPeerSet> m;
    const auto lut = [](std::function<uint8_t(int)> f) {
        const cv::Mat t = ByteTable(f);
        return TPeer{"cv::LUT", [t](const cv::Mat& s, const cv::Mat&, cv::Mat& d) { cv::LUT(s, t, d); }};
    };
    m["Add(5)"] = {{{"cv::add", [](const cv::Mat& s, const cv::Mat&, cv::Mat& d) { cv::add(s, cv::Scalar::all(5), d); }}}};
    m["Subtract(5)"] = {{{"cv::subtract",
                          [](const cv::Mat& s, const cv::Mat&, cv::Mat& d) { cv::subtract(s, cv::Scalar::all(5), d); }}}};
    m["Subtract(255,reverse)"] = {{{"cv::subtract", [](const cv::Mat& s, const cv::Mat&, cv::Mat& d) {
                                        cv::subtract(cv::Scalar::all(255), s, d);
                                    }}}};
    m["Multiply(0.9)"] = {{{"convertTo", [](const cv::Mat& s, const cv::Mat&, cv::Mat& d) { s.convertTo(d, -1, 0.9); }}}};
    m["Multiply(0.5)"] = {{{"convertTo", [](const cv::Mat& s, const cv::Mat&, cv::Mat& d) { s.convertTo(d, -1, 0.5); }}}};
    m["Square"] = {{lut([](int c) { return c < 16 ? c * c : 255; })}};
    m["Invert"] = {{{"cv::bitwise_not", [](const cv::Mat& s, const cv::Mat&, cv::Mat& d) { cv::bitwise_not(s, d); }}}};
    m["LogicalAnd(15)"] = {{{"cv::bitwise_and", [](const cv::Mat& s, const cv::Mat&, cv::Mat& d) {
                                 cv::bitwise_and(s, cv::Scalar::all(15), d);
                             }}}};
    m["LogicalOr(15)"] = {{{"cv::bitwise_or", [](const cv::Mat& s, const cv::Mat&, cv::Mat& d) {
                                cv::bitwise_or(s, cv::Scalar::all(15), d);
                            }}}};
    m["LogicalXor(15)"] = {{{"cv::bitwise_xor", [](const cv::Mat& s, const cv::Mat&, cv::Mat& d) {
                                 cv::bitwise_xor(s, cv::Scalar::all(15), d);
                             }}}};
    m["ShiftLeft(1)"] = {{lut([](int c) { return (c << 1) & 255; })}};
    m["ShiftRight(1)"] = {{lut([](int c) { return c >> 1; })}};
    m["AlphaBlend(FILE,over,0.5,1)"] = {{{"cv::addWeighted", [](const cv::Mat& s, const cv::Mat& o, cv::Mat& d) {
                                              cv::addWeighted(s, 0.5, o, 0.5, 0, d);
                                          }}}};
    return m;
}

// The peers' kernels are the same weights in screen order (OpenCV's rows
// run top-down, with the same correlation).
void AddFilterPeers(std::map<std::string, TPeerSet>& m) {
    m["Blur"] = {{Filter2D(Kernel3({1, 1, 1, 1, 1, 1, 1, 1, 1}, 1.0f / 9)),
                  {"cv::blur", [](const cv::Mat& s, const cv::Mat&, cv::Mat& d) { cv::blur(s, d, {3, 3}); }}}};
    const cv::Mat ones = (cv::Mat_<float>(3, 1) << 1, 1, 1), diff = (cv::Mat_<float>(3, 1) << -1, 0, 1);
    m["Smooth(horizontal)"] = {{Filter2D(Kernel3({-1, 0, 1, -1, 0, 1, -1, 0, 1}, 1)),
                                {"cv::sepFilter2D", [ones, diff](const cv::Mat& s, const cv::Mat&, cv::Mat& d) {
                                     cv::sepFilter2D(s, d, -1, diff, ones);
                                 }}}};
    m["Sobel(vertical)"] = {{Filter2D(Kernel3({1, 2, 1, 0, 0, 0, -1, -2, -1}, 1)),
                             {"cv::Sobel", [](const cv::Mat& s, const cv::Mat&, cv::Mat& d) { cv::Sobel(s, d, -1, 0, 1, 3); }}}};
    m["Isotropic(vertical)"] = {{Filter2D(Kernel3({1, 1.414f, 1, 0, 0, 0, -1, -1.414f, -1}, 1))}};
    m["Compass(top)"] = {{Filter2D(Kernel3({1, 0, -1, 1, 0, -1, 1, 0, -1}, 1))}};
    m["Emboss(top)"] = {{Filter2D(Kernel3({0, -1, 0, 0, 1, 0, 0, 0, 0}, 1))}};
    m["MotionBlur(topright,1)"] = {{Filter2D(Kernel3({0, 0, 1, 0, 1, 0, 1, 0, 0}, 1.0f / 3))}};
}

// Quarter turns, resizing (to 60% and 160% of each side, rounded as the
// row rounds them) and grey.
void AddReshapingPeers(std::map<std::string, TPeerSet>& m) {
    for (const auto& [name, code] :
         {std::pair{"Rotate(90)", cv::ROTATE_90_CLOCKWISE}, {"Rotate(270)", cv::ROTATE_90_COUNTERCLOCKWISE}}) {
        const auto k = code;
        m[name] = {{{"cv::rotate", [k](const cv::Mat& s, const cv::Mat&, cv::Mat& d) { cv::rotate(s, d, k); }}}};
    }
    const struct {
        const char* Filter;
        int Peer;
    } filters[] = {{"nearest", cv::INTER_NEAREST},
                   {"linear", cv::INTER_LINEAR},
                   {"area", cv::INTER_AREA},
                   {"lanczos3", cv::INTER_LANCZOS4}};
    for (const auto& f : filters)
        for (const int percent : {60, 160}) {
            const int peer = f.Peer;
            const double scale = percent / 100.0;
            const std::string peerName =
                std::string("cv::resize(") + (peer == cv::INTER_LANCZOS4 ? "lanczos4" : f.Filter) + ")";
            m["Resize(" + std::to_string(percent) + "%," + std::to_string(percent) + "%," + f.Filter + ")"] = {
                {{peerName, [peer, scale](const cv::Mat& s, const cv::Mat&, cv::Mat& d) {
                      const cv::Size size(int(std::lround(s.cols * scale)), int(std::lround(s.rows * scale)));
                      cv::resize(s, d, size, 0, 0, peer);
                  }}}};
        }
    m["Grey"] = {{{"cv::cvtColor(GRAY)",
                   [](const cv::Mat& s, const cv::Mat&, cv::Mat& d) { cv::cvtColor(s, d, cv::COLOR_BGR2GRAY); }}}};
}

void AddGeometryPeers(std::map<std::string, TPeerSet>& m) {
    for (const auto& [name, code] : {std::pair{"Flip(vertical)", 0}, {"Flip(horizontal)", 1}, {"Flip(both)", -1}}) {
        const int k = code;
        m[name] = {{{"cv::flip", [k](const cv::Mat& s, const cv::Mat&, cv::Mat& d) { cv::flip(s, d, k); }}}};
    }
    const cv::Mat box = cv::getStructuringElement(cv::MORPH_RECT, {3, 3});
    const auto morph = [box](const char* Name, int Op) {
        return TPeerSet{{{Name, [box, Op](const cv::Mat& s, const cv::Mat&, cv::Mat& d) { cv::morphologyEx(s, d, Op, box); }}},
                        true};
    };
    m["Erode(1)"] = morph("cv::erode", cv::MORPH_ERODE);
    m["Dilate(1)"] = morph("cv::dilate", cv::MORPH_DILATE);
    m["Opening(1)"] = morph("cv::morphologyEx(open)", cv::MORPH_OPEN);
    m["Closing(1)"] = morph("cv::morphologyEx(close)", cv::MORPH_CLOSE);
    m["Median"] = {{{"cv::medianBlur", [](const cv::Mat& s, const cv::Mat&, cv::Mat& d) { cv::medianBlur(s, d, 3); }}},
                   true};
    // Reduction by area and enlargement by repetition: the two halves of a
    // mosaic of 2 x 2 blocks.
    m["Mosaic(2)"] = {{{"cv::resize(/4,area)+resize(x4,nearest)", [](const cv::Mat& s, const cv::Mat&, cv::Mat& d) {
                            static thread_local cv::Mat small;
                            cv::resize(s, small, {s.cols / 4, s.rows / 4}, 0, 0, cv::INTER_AREA);
                            cv::resize(small, d, {s.cols, s.rows}, 0, 0, cv::INTER_NEAREST);
                        }}}};
    // Magnification and reduction (source pixels per second).
    m["ZoomIn(2)"] = {{{"cv::resize(x2,linear)", [](const cv::Mat& s, const cv::Mat&, cv::Mat& d) {
                            cv::resize(s, d, {2 * s.cols, 2 * s.rows}, 0, 0, cv::INTER_LINEAR);
                        }}}};
    m["ZoomOut(2)"] = {{{"cv::resize(/2,area)", [](const cv::Mat& s, const cv::Mat&, cv::Mat& d) {
                             cv::resize(s, d, {s.cols / 2, s.rows / 2}, 0, 0, cv::INTER_AREA);
                         }}}};
    AddReshapingPeers(m);
}

// Every case of the operation table, with its peers, then the colour-space
// conversions.
std::vector<TCase> Cases() {
    std::map<std::string, TPeerSet> peers = PointPeers();
    AddFilterPeers(peers);
    AddGeometryPeers(peers);
    std::vector<TCase> v;
    for (const bench::TOperationCase& c : bench::OperationCases()) {
        TPeerSet set = peers.count(c.Name) ? peers[c.Name] : TPeerSet{};
        for (const auto& a : c.Args)
            if (a.Kernel) set.Peers.push_back(Filter2D(PeerKernel(*a.Kernel)));
        const auto run = [c](TGlarion& g, const platform::TBitmap& other) { c.Run(g, &other); };
        const bool reload = c.Operation->Resamples || c.Operation->Reshapes;
        v.push_back({c.Name, run, set.Peers, TContent::Random, reload});
        if (set.Smooth) v.push_back({c.Name + " [smooth]", run, set.Peers, TContent::Smooth, reload});
    }

    // Colour spaces: every pixel converted, a row of results at a time.
    v.push_back({"RGBToHSV", [](TGlarion& g, auto&) { ConvertAll(g, glarion::RGBToHSV); },
                 {{"cv::cvtColor(HSV)",
                   [](const cv::Mat& s, const cv::Mat&, cv::Mat& d) { cv::cvtColor(s, d, cv::COLOR_BGR2HSV_FULL); }}}});
    v.push_back({"RGBToHSL", [](TGlarion& g, auto&) { ConvertAll(g, glarion::RGBToHSL); },
                 {{"cv::cvtColor(HLS)",
                   [](const cv::Mat& s, const cv::Mat&, cv::Mat& d) { cv::cvtColor(s, d, cv::COLOR_BGR2HLS_FULL); }}}});
    return v;
}

// --- running ---------------------------------------------------------------------

struct TOptions {
    std::string Filter;
    std::vector<TSize> Sizes = {{240, 180}, {1920, 1080}, {4096, 4096}};
    std::vector<int> Threads;
    bool UnderLoad = false;
};

// Mpix/s of C on Picture: Direct inside direct access, the picture's
// buffer restored before each call (a resizing operation's bitmap
// reloaded); otherwise outside it, the bitmap reloaded before each call and
// the write-back timed with the operation.
double MeasureGlarion(const TCase& C, const platform::TBitmap& Picture, const platform::TBitmap& Other, bool Direct) {
    const double pixels = double(Picture.Width()) * Picture.Height();
    TGlarion g(nullptr);
    g.SetBitmap(&Picture);
    if (!Direct) return Measure(pixels, [&] { g.SetBitmap(&Picture); }, [&] { C.Run(g, Other); });
    g.SetDirectAccess(true);
    const size_t bytes = size_t(g.BufferSize());
    std::vector<uint8_t> original(g.Buffer(), g.Buffer() + bytes);
    const auto restore = [&] {
        if (C.Resizing) {
            g.SetDirectAccess(false);
            g.SetBitmap(&Picture);
            g.SetDirectAccess(true);
        } else {
            std::memcpy(g.ScanLine(0).Row(), original.data(), bytes);
        }
    };
    return Measure(pixels, restore, [&] { C.Run(g, Other); });
}

void RunCase(const TCase& C, TSize S, int Threads, const char* Load) {
    const double pixels = double(S.W) * S.H;
    const auto picturePtr = MakePicture(S, C.Content, 1);
    const auto otherPtr = MakePicture(S, TContent::Random, 2);
    const platform::TBitmap& picture = *picturePtr;
    const platform::TBitmap& other = *otherPtr;

    glarion::SetThreadCount(Threads);
    cv::setNumThreads(Threads);

    const TRates mine{MeasureGlarion(C, picture, other, true), MeasureGlarion(C, picture, other, false)};

    // The same buffer copied once.
    const size_t stride = size_t((S.W * 3 + 3) & ~3);
    std::vector<uint8_t> a(stride * size_t(S.H), 1), b(stride * size_t(S.H), 2);
    const double copy = Measure(pixels, [] {}, [&] { ParallelCopy(b.data(), a.data(), stride, S); });

    PrintLines(C.Name, S, Threads, Load, mine, "memcpy", copy);

    if (C.Peers.empty()) return;
    // OpenCV on the same pixels (row order does not matter to any peer).
    cv::Mat src(S.H, S.W, CV_8UC3), oth(S.H, S.W, CV_8UC3), dst;
    for (int32_t y = 0; y < S.H; ++y)
        for (int32_t x = 0; x < S.W; ++x) {
            const uint32_t p = picture.Argb(x, y), q = other.Argb(x, y);
            src.at<cv::Vec3b>(y, x) = {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16)};
            oth.at<cv::Vec3b>(y, x) = {uint8_t(q), uint8_t(q >> 8), uint8_t(q >> 16)};
        }
    for (const auto& peer : C.Peers) {
        const double theirs = Measure(pixels, [] {}, [&] { peer.Run(src, oth, dst); });
        PrintLines(C.Name, S, Threads, Load, mine, peer.Name, theirs);
    }
}

int32_t AllCores() {
    glarion::SetThreadCount(0);
    return glarion::ThreadCount();
}

bool ParseArgs(int argc, char** argv, TOptions& O) {
    std::string threads = "both";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--filter" && more) {
            O.Filter = argv[++i];
        } else if (a == "--threads" && more) {
            threads = argv[++i];
        } else if (a == "--under-load") {
            O.UnderLoad = true;
        } else if (a == "--batches" && more) {
            gBatches = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--sizes" && more) {
            O.Sizes.clear();
            std::string list = argv[++i];
            size_t pos = 0;
            while (pos <= list.size()) {
                const size_t end = std::min(list.find(',', pos), list.size());
                int w = 0, h = 0;
                if (std::sscanf(list.substr(pos, end - pos).c_str(), "%dx%d", &w, &h) != 2 || w < 1 || h < 1) return false;
                O.Sizes.push_back({w, h});
                pos = end + 1;
            }
        } else {
            return false;
        }
    }
    const int all = AllCores();
    if (threads == "both") threads = "1,all";
    size_t pos = 0;
    while (pos <= threads.size()) {
        const size_t end = std::min(threads.find(',', pos), threads.size());
        const std::string t = threads.substr(pos, end - pos);
        const int n = t == "all" ? all : std::atoi(t.c_str());
        if (n < 1) return false;
        O.Threads.push_back(n);
        pos = end + 1;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    TOptions options;
    if (!ParseArgs(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: glarion_compare [--filter TEXT] [--sizes WxH[,WxH...]] [--threads N|all[,...]] "
                     "[--batches N] [--under-load]\n");
        return 2;
    }
    std::printf("operation,size,threads,load,path,glarion_mpix_s,peer,peer_mpix_s,ratio\n");
    for (const auto& c : Cases()) {
        if (!options.Filter.empty() && c.Name.find(options.Filter) == std::string::npos) continue;
        for (const TSize s : options.Sizes)
            for (const int t : options.Threads) {
                RunCase(c, s, t, "quiet");
                if (options.UnderLoad) {
                    const TBusyMachine busy(AllCores());
                    RunCase(c, s, t, "busy");
                }
            }
    }
    return 0;
}
