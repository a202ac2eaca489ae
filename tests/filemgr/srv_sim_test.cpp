// The file-server client end to end against the simulated instrument on a pseudo-terminal.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

#include "tests/filemgr/sim_fixture.h"

namespace vrk::fm {
namespace {

using test::SimFixture;

// Runs the file-server client against a simulated instrument that serves a folder of this host,
// and checks result codes, the values the client's events left in the fixture, and the files on
// disk. Run issues one request and gives back its final code; Await waits for what comes on its
// own, such as a disconnect. Host names a path inside the served folder, so a test can plant or
// inspect files without the link. Requests need Start to have run.
std::string Bytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  // Plenty of the bytes the link escapes.
  for (size_t i = 0; i < n; i += 7) s[i] = i % 2 ? 0x10 : 0x16;
  return s;
}

class SrvSim : public SimFixture {
 protected:
  // The descriptor must stay open until Run returns, because the client reads the file while the
  // request is running.
  int Upload(const std::string& path, const std::string& local, int attr = 0x20,
             int stamp = 0x5A214A2B) {
    const int fd = ::open(local.c_str(), O_RDONLY);
    const int r = Run([&](TSrvIo& c) { return c.WrFile(path, fd, attr, stamp); });
    ::close(fd);
    return r;
  }
  int Download(const std::string& path, const std::string& local) {
    // O_TRUNC clears what an earlier, longer download left, so a comparison sees only this one's
    // bytes. The file is created even when the instrument refuses the request.
    const int fd = ::open(local.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int r = Run([&](TSrvIo& c) { return c.RdFile(path, fd); });
    ::close(fd);
    return r;
  }
};

TEST_F(SrvSim, FilesGoUpAndDownByteForByteThroughLineFaults) {
  sim::FrameFaults faults;
  faults.randomPerMille = 8;
  faults.randomAckPerMille = 8;
  faults.corruptI = {3};
  faults.dropI = {5};
  faults.repeatI = {7};
  faults.withholdAcks = 2;
  faults.losePollAnswers = 1;
  clientFaults_ = std::make_unique<sim::FrameFaults>(faults);
  clientFaults_->seed = 5;
  Start([&](sim::FsSimOptions& o) { o.faults = faults; });
  EXPECT_EQ(version_, 822u);
  // The sizes cover the empty file, a single byte and both sides of the 1024-byte block boundary;
  // 300000 bytes make 292 whole blocks and one of 992.
  for (size_t size :
       {size_t{0}, size_t{1}, size_t{1023}, size_t{1024}, size_t{1025}, size_t{300000}}) {
    SCOPED_TRACE(size);
    const std::string data = Bytes(size, static_cast<uint32_t>(size));
    const std::string name = "F" + std::to_string(size) + ".BIN";
    Spit(local_.File("up"), data);
    ASSERT_EQ(Upload("Z3:\\" + name, local_.File("up")), 0);
    EXPECT_EQ(armSize_, size);
    EXPECT_EQ(rdSize_, size);
    EXPECT_EQ(winError_, 0);
    EXPECT_EQ(Slurp(Host(name)), data);
    ASSERT_EQ(Download("Z3:\\" + name, local_.File("down")), 0);
    EXPECT_EQ(rdSize_, size);
    EXPECT_EQ(winError_, 0);
    EXPECT_EQ(Slurp(local_.File("down")), data);
    // The bound is looser than one report per block: 300000 bytes make 293 blocks but need only
    // 234 reports, and for 1024 and 1025 it comes to 0.
    if (size >= 1024) {
      // One progress report per block of 1024 bytes (and the size report first).
      EXPECT_GE(progress_.size(), size / 1280);
    }
  }
  EXPECT_GT(sim_->FaultsApplied(), 0);
  EXPECT_GT(client_->RecvErrCnt(), 0u);
}

TEST_F(SrvSim, ListingOfTwoHundredEntriesWithDotsBelowTheRoot) {
  Start();
  ASSERT_EQ(Run([](TSrvIo& c) { return c.CreateDir("Z3:\\DIR"); }), 0);
  for (int i = 0; i < 200; ++i) Spit(Host("DIR/f" + std::to_string(i) + ".txt"), "x");
  // 127 ends a successful listing, where a missing folder gives 105. The 202 entries are the 200
  // files plus "." and "..", which come first; the root listing below has neither.
  ASSERT_EQ(Run([](TSrvIo& c) { return c.Find("Z3:\\DIR\\*.*", 0x37); }), 127);
  ASSERT_EQ(found_.size(), 202u);
  EXPECT_EQ(found_[0].name, ".");
  EXPECT_EQ(found_[1].name, "..");
  EXPECT_EQ(found_[2].attr & 0x10, 0);
  EXPECT_EQ(found_[2].size, 1);
  ASSERT_EQ(Run([](TSrvIo& c) { return c.Find("Z3:\\*.*", 0x37); }), 127);
  ASSERT_EQ(found_.size(), 1u);
  EXPECT_EQ(found_[0].name, "DIR");
  EXPECT_EQ(found_[0].attr & 0x10, 0x10);
  EXPECT_EQ(Run([](TSrvIo& c) { return c.Find("Z3:\\NONE\\*.*", 0x37); }), 105);
}

TEST_F(SrvSim, FilesFoldersAndTrash) {
  Start();
  Spit(Host("A.TXT"), "hello");
  Spit(Host("B.TXT"), std::string(1500, 'b'));
  struct Step {
    const char* what;
    std::function<bool(TSrvIo&)> request;
    int result;
  };
  // Each step starts from the state the ones before it left, so the order matters: A.TXT moves
  // into SUB, goes to the trash, returns and goes again, and only then can SUB be removed.
  const std::vector<Step> steps = {
      {"check an existing file", [](TSrvIo& c) { return c.CheckFile("Z3:\\a.txt"); }, 0},
      {"check a missing file", [](TSrvIo& c) { return c.CheckFile("Z3:\\X.TXT"); }, 106},
      {"make a folder", [](TSrvIo& c) { return c.CreateDir("Z3:\\SUB"); }, 0},
      {"make it again", [](TSrvIo& c) { return c.CreateDir("Z3:\\SUB"); }, 108},
      {"make one in a missing folder", [](TSrvIo& c) { return c.CreateDir("Z3:\\NO\\X"); }, 105},
      {"a name of 48 characters",
       [](TSrvIo& c) { return c.CreateDir("Z3:\\" + std::string(48, 'n')); }, 103},
      {"move a file into it", [](TSrvIo& c) { return c.Rename("Z3:\\A.TXT", "Z3:\\SUB\\A.TXT"); },
       0},
      {"rename a missing file", [](TSrvIo& c) { return c.Rename("Z3:\\A.TXT", "Z3:\\C.TXT"); },
       106},
      {"rename onto an existing name", [](TSrvIo& c) { return c.Rename("Z3:\\B.TXT", "Z3:\\SUB"); },
       110},
      {"move a folder into itself", [](TSrvIo& c) { return c.Rename("Z3:\\SUB", "Z3:\\SUB\\IN"); },
       111},
      {"rename the root", [](TSrvIo& c) { return c.Rename("Z3:", "Z3:\\R"); }, 117},
      {"remove a folder that is not empty", [](TSrvIo& c) { return c.RemoveDir("Z3:\\SUB"); }, 118},
      {"remove the root", [](TSrvIo& c) { return c.RemoveDir("Z3:"); }, 117},
      {"delete the file in it", [](TSrvIo& c) { return c.DeleteFile("Z3:\\SUB\\A.TXT"); }, 0},
      {"delete it again", [](TSrvIo& c) { return c.DeleteFile("Z3:\\SUB\\A.TXT"); }, 106},
      {"a deleted file is gone", [](TSrvIo& c) { return c.CheckFile("Z3:\\SUB\\A.TXT"); }, 106},
      {"restore it", [](TSrvIo& c) { return c.RestoreFile("Z3:\\SUB\\A.TXT"); }, 0},
      {"it is back", [](TSrvIo& c) { return c.CheckFile("Z3:\\SUB\\A.TXT"); }, 0},
      {"restore what is not in the trash", [](TSrvIo& c) { return c.RestoreFile("Z3:\\B.TXT"); },
       106},
      {"delete it once more", [](TSrvIo& c) { return c.DeleteFile("Z3:\\SUB\\A.TXT"); }, 0},
      {"a folder of trash only is empty", [](TSrvIo& c) { return c.RemoveDir("Z3:\\SUB"); }, 0},
      {"restore the folder", [](TSrvIo& c) { return c.RestoreDir("Z3:\\SUB"); }, 0},
      {"remove it again", [](TSrvIo& c) { return c.RemoveDir("Z3:\\SUB"); }, 0},
      {"restore a missing folder", [](TSrvIo& c) { return c.RestoreDir("Z3:\\NONE"); }, 105},
  };
  for (const Step& s : steps) EXPECT_EQ(Run(s.request), s.result) << s.what;

  // Mask 0x8010 combines the trash bit 0x8000 with the folder bit 0x10. SUB is the only match:
  // B.TXT is still live, and A.TXT lies in SUB, not in the root.
  ASSERT_EQ(Run([](TSrvIo& c) { return c.Find("Z3:\\*.*", 0x8010); }), 127);
  ASSERT_EQ(found_.size(), 1u);
  EXPECT_EQ(found_[0].name, "SUB");
  EXPECT_EQ(found_[0].attr & 0x8010, 0x8010);

  ASSERT_EQ(Run([](TSrvIo& c) { return c.DeleteFile("Z3:\\B.TXT"); }), 0);
  ASSERT_EQ(Run([](TSrvIo& c) { return c.DiskSpace(); }), 0);
  // Trashed files still use up space: the 5 bytes of A.TXT take one sector and the 1500 of B.TXT
  // three, so the trash holds 4 and the free space is the total less 4.
  ASSERT_EQ(space_.size(), 4u);
  EXPECT_EQ(space_[0], 131072);
  EXPECT_EQ(space_[1], 0) << "no live data";
  EXPECT_EQ(space_[3], 4) << "B.TXT takes 3 sectors, A.TXT one";
  EXPECT_EQ(space_[2], 131072 - 4);

  // A.TXT is not counted, as it lies inside the trashed folder and goes with it.
  Run([](TSrvIo& c) { return c.TrashFileCnt(); });
  EXPECT_EQ(index_, std::make_pair(2, 0)) << "the folder and B.TXT";
  // EmptyTrash is called directly, not through Run, so the end flag and the old progress are
  // cleared by hand; a done_ left from the request before would end the wait at once.
  done_ = false;
  progress_.clear();
  ASSERT_TRUE(client_->EmptyTrash());
  ASSERT_TRUE(Await([&] { return done_; }));
  EXPECT_EQ(index_, std::make_pair(2, 0));
  EXPECT_EQ(progress_, (std::vector<std::pair<unsigned, unsigned>>{{2, 1}, {2, 2}}));
  EXPECT_FALSE(std::filesystem::exists(Host("SUB")));
  EXPECT_FALSE(std::filesystem::exists(Host("B.TXT")));
  Run([](TSrvIo& c) { return c.TrashFileCnt(); });
  EXPECT_EQ(index_, std::make_pair(0, 0));
}

// Small limits put each refusal within reach: 9000 bytes exceed the 8192-byte disk, and RO, F2 and
// D fill the three entries, so E gets 113. A refused upload must not use up an entry, or one of
// those three would fail.
TEST_F(SrvSim, WriteErrorsComeAtOnce) {
  Start([](sim::FsSimOptions& o) {
    o.diskBytes = 8192;
    o.maxEntries = 3;
  });
  Spit(local_.File("big"), std::string(9000, 'x'));
  Spit(local_.File("small"), "s");
  EXPECT_EQ(Upload("Z3:\\BIG", local_.File("big")), 116);
  EXPECT_FALSE(std::filesystem::exists(Host("BIG")));
  EXPECT_EQ(Upload("Z3:\\NO\\F", local_.File("small")), 105);
  EXPECT_EQ(Upload("Z3:\\a|b", local_.File("small")), 103);
  // 0x21 adds the read-only bit 0x01 to the default 0x20, so the second upload to the same name is
  // refused with 123.
  EXPECT_EQ(Upload("Z3:\\RO", local_.File("small"), 0x21), 0);
  EXPECT_EQ(Upload("Z3:\\RO", local_.File("small")), 123);
  EXPECT_EQ(Upload("Z3:\\F2", local_.File("small")), 0);
  EXPECT_EQ(Run([](TSrvIo& c) { return c.CreateDir("Z3:\\D"); }), 0);
  EXPECT_EQ(Run([](TSrvIo& c) { return c.CreateDir("Z3:\\E"); }), 113);
  // The attributes and the date of an upload come back in the listing.
  ASSERT_EQ(Run([](TSrvIo& c) { return c.Find("Z3:\\R*", 0x37); }), 127);
  ASSERT_EQ(found_.size(), 1u);
  EXPECT_EQ(found_[0].attr, 0x21);
  EXPECT_EQ(found_[0].dateTime, 0x5A214A2B);
}

TEST_F(SrvSim, PathsNeverLeaveTheServedFolder) {
  vrk::test::TempFolder outside;
  Spit(outside.File("secret"), "keep");
  ::symlink(outside.Path().c_str(), Host("LINK").c_str());
  ::symlink(outside.File("secret").c_str(), Host("SECRET").c_str());
  Start();
  Spit(local_.File("evil"), "evil");
  const std::string rel = std::filesystem::relative(outside.Path(), root_.Path()).string();
  // Codes of a read; writing and making a folder give the same, except where the read finds
  // no file: a missing folder above gives 105, a name taken by a link 103.
  struct Case {
    std::string path;
    int read, write;
  };
  const std::vector<Case> cases = {
      {"Z3:\\..\\secret", 102, 102},
      {"Z3:\\..\\..\\..\\..\\..\\tmp\\x", 102, 102},
      {"C:\\secret", 102, 102},
      {"Z3:secret", 102, 102},
      {"Z3:\\a/b", 102, 102},
      {"Z3:\\" + rel, 102, 102},
      {"Z3:\\LINK\\secret", 106, 105},
      {"Z3:\\SECRET", 106, 103},
      {"Z3:\\" + std::string(48, 'x'), 103, 103},
      {"Z3:\\a\\\\b", 102, 102},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Download(c.path, local_.File("got")), c.read) << c.path;
    EXPECT_EQ(Upload(c.path, local_.File("evil")), c.write) << c.path;
    EXPECT_EQ(Run([&](TSrvIo& s) { return s.CreateDir(c.path); }), c.write) << c.path;
  }
  // The missing source alone would give 106; 102 shows that the bad target path is refused first.
  EXPECT_EQ(Run([](TSrvIo& s) { return s.Rename("Z3:\\NONE", "Z3:\\..\\x"); }), 102);
  // Through the links nothing was written; ".." inside the folder stays inside.
  EXPECT_EQ(Slurp(outside.File("secret")), "keep");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside.Path()), {}), 1);
  // No folder X exists: ".." cancels the name before it without needing it on disk, which leaves
  // OK.
  EXPECT_EQ(Upload("Z3:\\.\\X\\..\\OK", local_.File("evil")), 0);
  EXPECT_EQ(Slurp(Host("OK")), "evil");
  ASSERT_EQ(Run([](TSrvIo& c) { return c.Find("Z3:\\*.*", 0x37); }), 127);
  ASSERT_EQ(found_.size(), 1u) << "links are not listed";
}

TEST_F(SrvSim, AbortAndLocalWriteFailure) {
  Start();
  Spit(Host("BIG.BIN"), Bytes(300000, 3));
  // An abort after the first block: the instrument ends the chain with 101.
  onProgress_ = [&] {
    // The first report is the size and the second the first block. Testing for equality rather
    // than for at least 2 sends the abort once.
    if (progress_.size() == 2) client_->AbortTransfer();
  };
  EXPECT_EQ(Download("Z3:\\BIG.BIN", local_.File("part")), 101);
  EXPECT_EQ(winError_, 0);
  EXPECT_LT(rdSize_, 300000u);
  onProgress_ = nullptr;
  // A local disk that is full: the first write fails, request 2 stops the instrument.
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  // Writes to /dev/full fail with ENOSPC. The instrument's code is the same 101 as for an abort,
  // so only winError_ tells the causes apart: bit 0x20000000 marks a local failure and the low 16
  // bits hold the errno.
  const int r = Run([&](TSrvIo& c) { return c.RdFile("Z3:\\BIG.BIN", full); });
  ::close(full);
  EXPECT_EQ(r, 101);
  EXPECT_EQ(winError_ & 0x20000000, 0x20000000);
  EXPECT_EQ(winError_ & 0xFFFF, ENOSPC);
  EXPECT_EQ(rdSize_, 0u);
  // An upload whose local file cannot be sized reports at once, with no instrument result.
  const int dir = ::open(local_.Path().c_str(), O_RDONLY | O_DIRECTORY);
  const int pipeFds[2] = {-1, -1};
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  (void)pipeFds;
  // A pipe has no file size to announce. The result is 0, as for a success, so only the
  // local-failure bit shows that the upload did not take place.
  EXPECT_EQ(Run([&](TSrvIo& c) { return c.WrFile("Z3:\\P", p[0], 0x20, 0); }), 0);
  EXPECT_EQ(winError_ & 0x20000000, 0x20000000);
  EXPECT_EQ(armSize_, 0u);
  ::close(p[0]);
  ::close(p[1]);
  ::close(dir);
  // The link is still good.
  EXPECT_EQ(Run([](TSrvIo& c) { return c.CheckFile("Z3:\\BIG.BIN"); }), 0);
}

TEST_F(SrvSim, ByeEndsInAHangUpAndTheSimulatorServesAgain) {
  Start();
  const auto start = std::chrono::steady_clock::now();
  client_->Disconnect();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500))
      << "the instrument dropped the line rather than the wait running out";
  ASSERT_TRUE(Await([&] { return sim_->Byes() == 1; }, 5000));
  EXPECT_TRUE(disconnects_.empty()) << "a bye reports nothing";
  version_ = 0;
  Connect();
  EXPECT_EQ(sim_->Connections(), 2);
  EXPECT_EQ(Run([](TSrvIo& c) { return c.CheckFile("Z3:\\NONE"); }), 106);
}

TEST_F(SrvSim, InstrumentEndsTheLinkWithItsDisconnectFrame) {
  Start();
  // The values arrive as signed shorts: -5 checks the sign, and 300 is too large for one byte.
  sim_->SendDisconnect(-5, 300);
  ASSERT_TRUE(Await([&] { return !disconnects_.empty(); }, 5000));
  EXPECT_EQ(disconnects_[0], std::make_pair(short{-5}, short{300}));
  EXPECT_FALSE(client_->Connected());
  EXPECT_FALSE(client_->CheckFile("Z3:\\A"));
}

// With the names' terminators left out, the client has to end them itself: a name stops at 107
// characters, of which the first eight are the real ones, and the current folder at 2047.
TEST_F(SrvSim, OversizedRepliesAndUnterminatedNamesStayInTheirRecords) {
  Start([](sim::FsSimOptions& o) {
    o.oversized = true;
    o.unterminatedNames = true;
    o.longCurrentDir = true;
  });
  ASSERT_TRUE(Await([&] { return !currDir_.empty(); }, 5000));
  EXPECT_EQ(currDir_.size(), 2047u);
  Spit(Host("NAME.TXT"), "n");
  ASSERT_EQ(Run([](TSrvIo& c) { return c.Find("Z3:\\*.*", 0x37); }), 127);
  ASSERT_EQ(found_.size(), 1u);
  EXPECT_EQ(found_[0].name.size(), 107u);
  EXPECT_EQ(found_[0].name.substr(0, 8), "NAME.TXT");
  EXPECT_EQ(Run([](TSrvIo& c) { return c.CheckFile("Z3:\\NAME.TXT"); }), 0);
  ASSERT_EQ(Run([](TSrvIo& c) { return c.DiskSpace(); }), 0);
  EXPECT_EQ(space_[0], 131072);
}

TEST_F(SrvSim, BreakDropsAtMostTheWaitingReply) {
  Start();
  // The pause lets the Break cross the line and Pump handles what is queued, so the request after
  // it starts from a settled link and must get its own reply.
  sim_->SendBreak();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  loop_.Pump();
  EXPECT_EQ(Run([](TSrvIo& c) { return c.CheckFile("Z3:\\NONE"); }), 106);
  EXPECT_TRUE(disconnects_.empty());
}

// The simulator's Break (as its --break-after sends it) in the middle of a large download and
// of a long listing: every byte and every entry arrives.
TEST_F(SrvSim, BreakInTheMiddleOfADownloadAndAListingLosesNothing) {
  Start();
  const std::string data = Bytes(1 << 20, 11);
  Spit(Host("BIG.BIN"), data);
  onProgress_ = [&] {
    if (progress_.size() == 100) sim_->SendBreak();
  };
  ASSERT_EQ(Download("Z3:\\BIG.BIN", local_.File("down")), 0);
  onProgress_ = nullptr;
  EXPECT_EQ(rdSize_, data.size());
  EXPECT_TRUE(Slurp(local_.File("down")) == data);

  ASSERT_EQ(Run([](TSrvIo& c) { return c.CreateDir("Z3:\\MANY"); }), 0);
  for (int i = 0; i < 2000; ++i) Spit(Host("MANY/F" + std::to_string(i)), "");
  auto& found = found_;
  // This replaces the handler set before, so it must store the entries itself. The Break goes out
  // once, at entry 500 of 2002.
  client_->OnFind = [&](TSrvIo*, const char* name, int attr, int dt, int size) {
    found.push_back({name, attr, dt, size});
    if (found.size() == 500) sim_->SendBreak();
  };
  ASSERT_EQ(Run([](TSrvIo& c) { return c.Find("Z3:\\MANY\\*.*", 0x37); }), 127);
  EXPECT_EQ(found_.size(), 2002u) << "2000 files, \".\" and \"..\"";
}

// Silence runs on virtual time: 31 s take well under a second of the test.
class SrvSimSilence : public SrvSim {
 protected:
  void SetUp() override {
    clock_.SetRealPollMs(3);
    scoped_ = std::make_unique<ScopedClock>(clock_);
  }
  // The base goes first, so that what it shuts down still runs on the manual clock.
  void TearDown() override {
    SrvSim::TearDown();
    scoped_.reset();
  }
  ManualClock clock_{1000000, 3};
  std::unique_ptr<ScopedClock> scoped_;
};

TEST_F(SrvSimSilence, WarningAtSixSecondsAndTimeOutAtThirtyOne) {
  // The silence counts from the last keep-alive, at most a second before it starts here.
  Start([](sim::FsSimOptions& o) { o.keepAliveMs = 1000; });
  const uint64_t t0 = clock_.Milliseconds();
  sim_->Silence(6000);
  // Waiting past 9 s lets the 6 s silence end and shows that no second warning follows. The
  // warning is due 5 s after the last keep-alive, which may lie up to 1 s before t0, hence at
  // least 4000 ms.
  ASSERT_TRUE(Await([&] { return clock_.Milliseconds() - t0 > 9000; }, 20000));
  ASSERT_EQ(timeouts_.size(), 1u);
  EXPECT_GE(timeouts_[0] - t0, 4000u);
  EXPECT_TRUE(disconnects_.empty());
  const uint64_t t1 = clock_.Milliseconds();
  sim_->Silence(31000);
  // The link ends 30 s after the last keep-alive, so 29 to 30 s after t1, plus some slack.
  // Warnings at 5, 10, 15, 20 and 25 s add five to the first one.
  ASSERT_TRUE(Await([&] { return !disconnects_.empty(); }, 40000));
  EXPECT_EQ(disconnects_[0], std::make_pair(short{2}, short{0}));
  EXPECT_GE(disconnectAt_ - t1, 29000u);
  EXPECT_LT(disconnectAt_ - t1, 31500u);
  // A warning every 5 s of the silence; at 30 s the time-out comes first.
  EXPECT_EQ(timeouts_.size(), 1u + 5u);
}

TEST_F(SrvSimSilence, AFinalReplyThatNeverComesEndsTheConnection) {
  Start();
  sim_->SwallowReplies(1);
  const uint64_t t0 = clock_.Milliseconds();
  // Only the reply is missing; keep-alives go on, so no silence warning comes. The request has its
  // own limit of 30 s, which ends the connection with the same codes 2 and 0 as silence does.
  ASSERT_TRUE(client_->CheckFile("Z3:\\A"));
  ASSERT_TRUE(Await([&] { return !disconnects_.empty(); }, 40000));
  EXPECT_EQ(disconnects_[0], std::make_pair(short{2}, short{0}));
  EXPECT_GE(disconnectAt_ - t0, 30000u);
  EXPECT_TRUE(timeouts_.empty()) << "keep-alives went on";
}

}  // namespace
}  // namespace vrk::fm
