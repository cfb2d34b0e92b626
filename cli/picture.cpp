/*
 * Carries one picture from IN to OUT: it is loaded into a glarion control's bitmap, changed there
 * by each token's action in turn, and saved with the image info gathered at loading. The alpha
 * plane lives in that info and is lent to the tokens through the context, so what they do to it
 * reaches the writer. The failures caught at the end come back as a sentence. The checks of OUT's
 * name and encoder options load no picture, so they can run before any work.
 */
#include "picture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <new>

#include <glarion/glarion.h>
#include <glarion/imagefile.h>
#include <glarion/imagefile/handler.h>

#include "input.h"

namespace cli {

namespace {

// %g drops trailing zeros and keeps six significant digits: 2.0 prints as 2, 0.5 as 0.5.
std::string Seconds(double S) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", S);
    return text;
}

// A regular file on standard input is loaded as a file is; anything else (a
// pipe, a terminal) is read here, with the length bound and the deadline.
void LoadStandardInput(platform::TBitmap& Bitmap, imagefile::TImageInfo& Info, std::vector<std::string>& Notes,
                       const TPictureRun& Run) {
    struct stat st {};
    if (::fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode)) {
        imagefile::LoadBitmapFromDescriptor(STDIN_FILENO, Bitmap, Info, Notes, Run.Options.MaxPixels);
        return;
    }
    const TInputBytes bytes = ReadInput(STDIN_FILENO, InputLimit(Run.Options.MaxPixels), Run.Deadline, "-");
    imagefile::LoadBitmapFromBytes(bytes.Data.get(), bytes.Size, Bitmap, Info, Notes, Run.Options.MaxPixels, "-");
}

}  // namespace

std::string OutputFormatProblem(const std::string& Out, const std::string& Format) {
    struct stat st {};
    // A trailing slash is refused even where nothing exists yet; a failing stat is no problem in
    // itself, since OUT may still have to be created.
    if (!Out.empty() && (Out.back() == '/' || (stat(Out.c_str(), &st) == 0 && S_ISDIR(st.st_mode))))
        return Out + ": is a directory.";
    if (!Format.empty()) return "";  // checked when the option was read
    const size_t slash = Out.rfind('/');
    const size_t dot = Out.rfind('.');
    // A dot before the last slash belongs to a directory: out.d/photo has no extension, while
    // out.d/photo.tar.png gives png.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return Out + ": the name has no extension to give the format; use --format EXT.";
    std::string ext = Out.substr(dot + 1);
    if (imagefile::CanWriteFormat(ext)) return "";
    return Out + ": unknown picture format '." + ext + "' ('glarion --list-formats' lists them).";
}

void CheckEncoderOptions(const std::string& Out, const TOptions& Options) {
    const imagefile::TSaveOptions& save = Options.Save;
    // A negative value means the option was not given.
    if (save.Quality < 0 && save.Compression < 0) return;
    std::string format = save.Format;
    const size_t slash = Out.rfind('/'), dot = Out.rfind('.');
    // --format wins over the extension, which is found by the same rule as in OutputFormatProblem.
    if (format.empty() && dot != std::string::npos && (slash == std::string::npos || dot > slash))
        format = Out.substr(dot + 1);
    const imagefile::THandler* h = imagefile::FindHandler(format);
    if (h == nullptr) return;  // refused as an unknown format
    const auto check = [&](int Value, const imagefile::TOptionRange& Range, const std::string& Option) {
        if (Value < 0) return;
        if (!Range.Applies) throw EUsage(Option + " does not apply to " + h->Label() + " (" + Out + ").");
        if (Value < Range.Min || Value > Range.Max)
            throw EUsage(Option + " " + std::to_string(Value) + ": " + h->Label() + " takes " +
                         std::to_string(Range.Min) + ".." + std::to_string(Range.Max) + " (" + Out + ").");
    };
    check(save.Quality, h->Quality(), "--quality");
    check(save.Compression, h->Compression(), "--compression");
}

std::string TimeLimitMessage(const std::string& File, double S) {
    return File + ": stopped at the time limit of " + Seconds(S) + " s (--time-limit); nothing was written.";
}

std::string ProcessPicture(const std::string& In, const std::string& Out, const TPictureRun& Run,
                           TPictureProgress* Progress) {
    std::string step;  // the token at work, for messages
    try {
        Run.Deadline.Check();
        // Loaded straight into the control's bitmap, whose change notification
        // reads the work buffer: no second copy of the picture.
        glarion::TGlarion control(nullptr);
        imagefile::TImageInfo info;
        std::vector<std::string> notes;
        if (In == "-")
            LoadStandardInput(*control.Bitmap(), info, notes, Run);
        else
            imagefile::LoadBitmapFromFile(In, *control.Bitmap(), info, notes, Run.Options.MaxPixels);
        for (const auto& n : notes) Run.Report.Note(In, n);
        // The save uses this vector again; emptying it keeps loading notes from being repeated
        // under OUT's name.
        notes.clear();
        // Orientation works from info, so it comes before the stripping that cuts info down.
        if (Run.Options.AutoOrient) imagefile::ApplyOrientation(*control.Bitmap(), info);
        if (Run.Options.Strip) imagefile::StripMetadata(info);

        // The progress event: the share of rows for the progress line, and the
        // time limit's check, which stops a pass at its next band.
        if (Progress || Run.Deadline.Set())
            control.SetOnProgress([&Run, Progress](int32_t Done, int32_t Rows) {
                if (Progress) {
                    // Every pass over the rows begins with (0, Rows).
                    if (Done == 0) ++Progress->Pass;
                    Progress->Rows = Rows;
                    Progress->RowsDone = Done;
                }
                // Throws out of the running operation, through token.Action, to the ETimeLimit
                // handler below.
                Run.Deadline.Check();
            });
        // Alpha points into info, so a plane moved by a token is the one saved; null means there
        // is none to move.
        TToolContext context{control, Run.Options.MaxPixels, info.Alpha.empty() ? nullptr : &info.Alpha,
                             [&Run](const std::string& File, const std::string& Note) { Run.Report.Note(File, Note); }};
        for (size_t i = 0; i < Run.Tokens.size(); ++i) {
            const TParsedToken& token = Run.Tokens[i];
            step = token.Text;
            if (Progress) {
                // Reset before Step moves on, so a reader that loads Step first cannot pair the
                // new token with the previous token's pass.
                Progress->RowsDone = 0;
                Progress->Pass = 0;
                Progress->Step = static_cast<int32_t>(i);
            }
            Run.Deadline.Check();
            // Dropped before the action runs, so the action does not try to map the plane. The
            // null pointer also keeps later resampling tokens from repeating the note, and the
            // cleared plane is not there to be saved.
            if (context.Alpha && token.Entry->Resamples) {
                Run.Report.Note(In, "the alpha channel is dropped: " + token.Text + " resamples the picture.");
                info.Alpha.clear();
                context.Alpha = nullptr;
            }
            token.Action(context);
            // A grey result is written grey where the format can.
            if (token.Entry->Greys) info.Grey = true;
        }
        // From here a failure belongs to the writing, so its message must not name the last token.
        step.clear();
        if (Progress) Progress->Step = static_cast<int32_t>(Run.Tokens.size());
        // This check comes before the save, so a run it stops has written nothing.
        Run.Deadline.Check();
        if (Out == "-")
            imagefile::SaveBitmapToDescriptor(1, *control.Bitmap(), info, notes, Run.Options.Save);
        else
            imagefile::SaveBitmapToFile(Out, *control.Bitmap(), info, notes, Run.Options.Save);
        for (const auto& n : notes) Run.Report.Note(Out, n);
        return "";
    } catch (const ETimeLimit&) {
        return TimeLimitMessage(In, Run.Deadline.Seconds());
    } catch (const imagefile::EImageFile& e) {
        return e.Message();  // names its file (IN, OUT or a picture argument)
    } catch (const ETool& e) {
        // No step is added: the size limit's message already begins with the token.
        return In + ": " + e.Message();
    } catch (const platform::Exception& e) {
        return In + ": " + (step.empty() ? "" : step + ": ") + e.Message();
    } catch (const std::bad_alloc&) {
        return In + ": " + (step.empty() ? "" : step + ": ") + "out of memory.";
    }
}

}  // namespace cli
