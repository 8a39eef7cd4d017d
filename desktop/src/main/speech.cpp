#include "speech.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "child_process.h"
#include "speech_arguments.h"

namespace orlix {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How long `which` and the cancel step may take. A program that once ran out of that time is
// given much less until it answers in time again, so that a hung speech program costs every
// later call a short wait, not seconds each.
constexpr std::chrono::milliseconds kWaitLimit = 3s;
constexpr std::chrono::milliseconds kWaitLimitAfterTimeOut = 500ms;
// After a cancel step timed out, cancel steps are not started for this long (they count as
// steps that failed to start, whose outcome is ignored anyway): a burst of requests against a
// hung speech program then answers at the pace of the probe, not of one time-out per request.
constexpr auto kCancelRest = 5s;
// spd-say hands its text to the speech service and exits at once; one still running this long
// after it started, once a later cancel step has ended, is stuck.
constexpr auto kStuckSpeaker = 1s;
// At exit, how long speakers that just started may take to hand over their text.
constexpr auto kExitGrace = 300ms;
// How often finished speakers are reaped while some are running.
constexpr auto kReapInterval = 100ms;

// What the first tts_available call learnt; set once and kept for the life of the process.
// Speech calls run one after another (on the speech thread), so plain flags suffice.
bool tts_probe_done = false;
bool tts_probe_ok = false;

// The speech processes started and not yet reaped. Each leads a process group of its own; it
// is reaped here (not by the UI loop), so that its pid and group id stay valid for as long as
// it is on this list and ending a stuck one can never reach another process.
class Speakers {
 public:
  void add(pid_t pid) {
    std::lock_guard lock(mutex_);
    live_.push_back({pid, Clock::now()});
  }

  bool empty() {
    std::lock_guard lock(mutex_);
    return live_.empty();
  }

  void reap_finished() {
    std::lock_guard lock(mutex_);
    std::erase_if(live_, [](const Speaker& s) { return reap_if_exited(s.pid); });
  }

  // Ends (with what they started in their group) and reaps the speakers that started before
  // `started_before`.
  void end_older_than(Clock::time_point started_before) {
    std::lock_guard lock(mutex_);
    std::erase_if(live_, [&](const Speaker& s) {
      if (s.started >= started_before) return false;
      end_process(s.pid);
      return true;
    });
  }

 private:
  struct Speaker {
    pid_t pid;
    Clock::time_point started;
  };
  std::mutex mutex_;
  std::vector<Speaker> live_;
};

// The speech commands' own thread: jobs run one after another in the order posted, and
// finished speakers are reaped in between. At exit the jobs not yet started are dropped, the
// running wait is cut short and every child is ended and reaped.
class SpeechThread {
 public:
  SpeechThread() : thread_([this] { loop(); }) {}
  SpeechThread(const SpeechThread&) = delete;
  SpeechThread& operator=(const SpeechThread&) = delete;

  ~SpeechThread() {
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
      jobs_.clear();
    }
    giving_up_ = true;
    wake_.notify_all();
    thread_.join();
  }

  void post(std::function<void()> job) {
    {
      std::lock_guard lock(mutex_);
      if (closing_) return;
      jobs_.push_back(std::move(job));
    }
    wake_.notify_all();
  }

  // Set at exit: a wait in progress ends its child at once.
  const std::atomic<bool>& giving_up() const { return giving_up_; }

  Speakers& speakers() { return speakers_; }

  void kick() { wake_.notify_all(); }

 private:
  void loop() {
    std::unique_lock lock(mutex_);
    while (!closing_) {
      if (jobs_.empty()) {
        if (speakers_.empty())
          wake_.wait(lock);
        else
          wake_.wait_for(lock, kReapInterval);
        lock.unlock();
        speakers_.reap_finished();
        lock.lock();
        continue;
      }
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      try {
        job();
      } catch (...) {  // a job answers its call itself; nothing may end this thread
      }
      speakers_.reap_finished();
      lock.lock();
    }
    lock.unlock();
    const auto deadline = Clock::now() + kExitGrace;
    while (!speakers_.empty() && Clock::now() < deadline) {
      std::this_thread::sleep_for(10ms);
      speakers_.reap_finished();
    }
    speakers_.end_older_than(Clock::time_point::max());
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool closing_ = false;
  std::atomic<bool> giving_up_ = false;
  Speakers speakers_;
  std::thread thread_;  // last: starts once everything above exists
};

SpeechThread& speech_thread() {
  static SpeechThread thread;
  return thread;
}

// One kind of step that the speech commands wait for: its current limit, and until when it
// rests after a time-out (never, when `rest` is zero).
struct Step {
  std::chrono::milliseconds limit = kWaitLimit;
  Clock::duration rest = Clock::duration::zero();
  Clock::time_point resting_until = {};
};

// Starts a program that the speech commands wait for, in a process group of its own, and waits
// within the step's limit; a time-out ends the group, shortens the step's next limit and lets
// the step rest. A resting step starts nothing and answers an error.
std::expected<int, std::string> run_bounded(const std::vector<std::string>& argv,
                                            Streams streams, Step& step) {
  if (Clock::now() < step.resting_until)
    return std::unexpected(std::string("not started: it timed out a moment ago"));
  const auto pid = start_process(argv, streams, /*search_path=*/true, Group::own);
  if (!pid) return std::unexpected(pid.error());
  auto status = wait_process_for(*pid, step.limit, &speech_thread().giving_up());
  const bool timed_out = !status && status.error().starts_with("timed out");
  step.limit = timed_out ? kWaitLimitAfterTimeOut : kWaitLimit;
  if (timed_out) step.resting_until = Clock::now() + step.rest;
  return status;
}

Step probe_step;
Step cancel_step{kWaitLimit, kCancelRest};

// Asks `which` whether spd-say can be found. A start or wait failure, a time-out included,
// reads as "no".
bool tts_backend() {
  const auto status = run_bounded(probe_command(), Streams::null_device, probe_step);
  return status && *status == 0;
}

// Silences current speech and waits for spd-say to finish doing so; its outcome is ignored.
// Speakers from earlier requests that are still running after it are stuck and are ended
// (also while the step rests, so a hung speech program leaves no growing heap of speakers).
void cancel_speech() {
  (void)run_bounded(cancel_command(), Streams::inherit, cancel_step);
  speech_thread().speakers().end_older_than(Clock::now() - kStuckSpeaker);
}

}  // namespace

webshell::CommandResult tts_available() {
  if (!tts_probe_done) {
    tts_probe_ok = tts_backend();
    tts_probe_done = true;
  }
  return webshell::Json(tts_probe_ok);
}

webshell::CommandResult tts_speak(const std::string& text, const std::optional<std::string>& lang,
                                  float rate) {
  if (!tts_backend()) return std::unexpected(std::string("no tts backend"));
  const std::string spoken = cut_to_scalar_values(text, kSpokenTextLimit);
  if (is_blank(spoken)) return webshell::Json(nullptr);
  cancel_speech();
  const auto pid = start_process(speak_command(spoken, lang, rate), Streams::null_device,
                                 /*search_path=*/true, Group::own);
  if (!pid) return std::unexpected(pid.error());
  // Not waited for: the speech thread reaps it whenever it ends.
  speech_thread().speakers().add(*pid);
  speech_thread().kick();
  return webshell::Json(nullptr);
}

webshell::CommandResult tts_stop() {
  if (tts_backend()) cancel_speech();
  return webshell::Json(nullptr);
}

void run_speech_job(std::function<void()> job) { speech_thread().post(std::move(job)); }

}  // namespace orlix
