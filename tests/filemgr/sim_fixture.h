// The client connected to the simulated file server on a pseudo-terminal through the port
// map (COM3), with the events recorded.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "filemgr/core/srv_io.h"
#include "platform/clock.h"
#include "sim/vrkfs-sim/core/file_server_sim.h"
#include "tests/platform/temp_folder.h"

namespace vrk::fm::test {

// One OnFind event. The name is copied into a std::string, because the callback hands over only a
// char pointer.
struct Found {
  std::string name;
  int attr;
  int dateTime;
  int size;
};

// Event handlers store what arrives in the fields below, and Await pumps the message loop until a
// predicate over those fields holds. A test normally calls Start, passes requests to Run and then
// checks the fields.
class SimFixture : public ::testing::Test {
 protected:
  void SetUp() override {}
  // The client goes first, so that it closes its port while the server is still running.
  void TearDown() override {
    client_.reset();
    if (sim_) sim_->Stop();
  }

  // Starts the simulator (options adjusted by the test) and connects.
  void Start(const std::function<void(sim::FsSimOptions&)>& adjust = {}, bool connect = true) {
    // The process id and this counter keep link names apart between parallel test processes and
    // between Start calls: process 4321 gets /tmp/i31-fs-4321-1, then /tmp/i31-fs-4321-2.
    static int serial = 0;
    link_ = "/tmp/i31-fs-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
    env_ = std::make_unique<vrk::test::ScopedEnv>("VRK_COM3", link_);
    sim::FsSimOptions o;
    o.root = root_.Path();
    o.linkPath = link_;
    // Runs after the defaults are set, so a test can override even the root and the link path.
    if (adjust) adjust(o);
    sim_ = std::make_unique<sim::FileServerSim>(o);
    ASSERT_TRUE(sim_->Start()) << sim_->LastError();
    if (connect) Connect();
  }

  void Connect() {
    client_ = std::make_unique<TSrvIo>(loop_);
    // Hooked before the port opens, so that an early identification is not missed.
    Hook(*client_);
    // The wrapper is installed only if clientFaults_ is set before this point. The faults are
    // copied at each opening of the port, and a failed opening passes its error on through err.
    if (clientFaults_) {
      client_->SetPortOpener([this](int n, int* err) -> std::unique_ptr<SerialPort> {
        auto p = OpenComPort(n, err);
        if (!p) return nullptr;
        auto f = std::make_unique<sim::FaultPort>(std::move(p));
        f->SetFaults(*clientFaults_);
        return f;
      });
    }
    ASSERT_EQ(client_->Connect(3, false), kSioOk);
    // kSioOk alone does not show that the server answered; the identification event does, by
    // setting version_.
    ASSERT_TRUE(Await([&] { return version_ != 0; })) << "no identification";
  }

  void Hook(TSrvIo& c) {
    c.OnIdent = [&](TSrvIo*, unsigned v) { version_ = v; };
    c.OnDisconnect = [&](TSrvIo*, short err, short v) {
      disconnects_.push_back({err, v});
      disconnectAt_ = GetClock().Milliseconds();
    };
    c.OnSrvTimeout = [&](TSrvIo*) { timeouts_.push_back(GetClock().Milliseconds()); };
    // Shared by the requests that end with a single error code.
    auto result = [&](TSrvIo*, int e) {
      armError_ = e;
      done_ = true;
    };
    c.OnCheckFile = c.OnDeleteFile = c.OnRestoreFile = c.OnRename = c.OnCreateDir = c.OnRemoveDir =
        c.OnRestoreDir = result;
    c.OnFindEnd = result;
    c.OnFind = [&](TSrvIo*, const char* name, int attr, int dt, int size) {
      found_.push_back({name, attr, dt, size});
    };
    auto sized = [&](TSrvIo*, unsigned armSize, unsigned rdSize, int winError, int armError) {
      armSize_ = armSize;
      rdSize_ = rdSize;
      winError_ = winError;
      armError_ = armError;
      done_ = true;
    };
    c.OnRdFile = c.OnWrFile = sized;
    c.OnRdProgress = c.OnWrProgress = [&](TSrvIo*, unsigned n, unsigned i) {
      progress_.push_back({n, i});
      // Runs inside the progress event, so a test can act in the middle of a transfer.
      if (onProgress_) onProgress_();
    };
    c.OnEmptyTrashProgress = [&](TSrvIo*, unsigned n, unsigned i) { progress_.push_back({n, i}); };
    // No error code is stored here, so Run returns its initial -1 on completion and the test looks
    // at index_.
    c.OnEmptyTrash = c.OnTrashFileCnt = [&](TSrvIo*, int start, int end) {
      index_ = {start, end};
      done_ = true;
    };
    c.OnDiskSpace = [&](TSrvIo*, int disk, int data, int free, int trash, int e) {
      space_ = {disk, data, free, trash};
      armError_ = e;
      done_ = true;
    };
    // Does not set done_: a test has to await currDir_ itself, as Run would time out with -3.
    c.OnGetCurrentDir = [&](TSrvIo*, const char* text, int) { currDir_ = text; };
  }

  bool Await(const std::function<bool()>& pred, uint32_t ms = 60000) {
    Clock& clock = GetClock();
    const uint64_t start = clock.Milliseconds();
    const auto realStart = std::chrono::steady_clock::now();
    while (!pred()) {
      if (clock.Milliseconds() - start > ms) return false;
      // A second limit in real time, independent of GetClock(), bounds the wait even if that clock
      // lags.
      if (std::chrono::steady_clock::now() - realStart > std::chrono::seconds(120)) return false;
      loop_.PumpFor(20);
    }
    return true;
  }

  // Runs one request and waits for its final event; returns armError.
  int Run(const std::function<bool(TSrvIo&)>& request) {
    // Cleared before the request, so that an earlier event cannot pass for its completion. Besides
    // armError, Run returns -2 for a refused request, -3 for a timeout and -1 if the final event
    // stored no code.
    done_ = false;
    armError_ = -1;
    found_.clear();
    progress_.clear();
    if (!request(*client_)) return -2;
    if (!Await([&] { return done_; })) return -3;
    return armError_;
  }

  std::string Host(const std::string& rel) const { return root_.Path() + "/" + rel; }
  // A file that cannot be opened reads as an empty string.
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void Spit(const std::string& path, const std::string& data) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
  }

  vrk::test::TempFolder root_, local_;
  std::string link_;
  std::unique_ptr<vrk::test::ScopedEnv> env_;
  std::unique_ptr<sim::FileServerSim> sim_;
  std::unique_ptr<sim::FrameFaults> clientFaults_;
  // Declared before client_, which is built on it and so must be destroyed first.
  PumpedMessageLoop loop_;
  std::unique_ptr<TSrvIo> client_;

  unsigned version_ = 0;
  std::vector<std::pair<short, short>> disconnects_;
  uint64_t disconnectAt_ = 0;
  std::vector<uint64_t> timeouts_;
  bool done_ = false;
  int armError_ = -1;
  unsigned armSize_ = 0, rdSize_ = 0;
  int winError_ = 0;
  std::vector<Found> found_;
  std::vector<std::pair<unsigned, unsigned>> progress_;
  std::function<void()> onProgress_;
  std::pair<int, int> index_{0, 0};
  std::vector<int> space_;
  std::string currDir_;
};

}  // namespace vrk::fm::test
