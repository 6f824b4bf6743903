// The interface's first frame, tap to start, pause and resume, the speed-up control, the level-complete
// and level-fail screens, the next level and the restart, and the developer keys.
#include <ostream>
#include <string>
#include <vector>

#include "UiFixture.h"
#include "engine/core/Scene.h"
#include "game/state/SaveLoadManager.h"

namespace uitest {
namespace {

using State = GameManager::State;

// Adds to the interface fixture a scene factory that records the scenes it is asked for. Tests
// read loads to learn which scene changes happened, and reach the widgets through it, which the
// factory points at the newest interface.
class LevelFlowTest : public UiFixture {
protected:
    // Puts the runtime on a scene of the given build index, with a scene list of `count` scenes whose
    // every scene is this interface again.
    Interface& startAt(int32_t buildIndex, int32_t count, Options o = {}) {
        // Kept in a member because the factory runs later, after this call's parameter is gone.
        options = o;
        runtime.setSceneFactory(
            [this](int32_t index) {
                auto s = std::make_unique<engine::Scene>("level" + std::to_string(index));
                // From here on it refers to the new scene's widgets. A test that needs a widget of
                // the old scene must copy its pointer beforehand and must not use it once that
                // scene is gone.
                it = buildInterface(*s, options);
                loads.push_back(index);
                return s;
            },
            count);
        // The first scene is made by hand and not by the factory, so loads stays empty until a
        // real scene change.
        runtime.setScene(std::make_unique<engine::Scene>("level" + std::to_string(buildIndex)));
        // Must be set before the first frame, which compares it with the saved level.
        scene().setBuildIndex(buildIndex);
        return start(o);
    }
    // Counts the children by their own active flag, whatever the state of their parents. The
    // holder must exist under the canvas.
    int activeEmojis(const char* holder) {
        engine::GameObject* h = scene().findByPath(std::string("Canvas/") + holder);
        int n = 0;
        for (size_t i = 0; i < h->childCount(); ++i) n += h->child(i)->activeSelf() ? 1 : 0;
        return n;
    }
    float timeScale() { return runtime.time().timeScale; }
    float step() { return runtime.time().fixedDeltaTime; }

    Options options;
    std::vector<int32_t> loads;
};

// ---- first frame

TEST_F(LevelFlowTest, WithNothingSavedTheFirstSceneShowsMoneyZeroAndLevelOne) {
    // An odd time scale left over from before, so that the check for 1 below proves that the first
    // frame resets it.
    runtime.setTimeScale(0.5f);
    start();
    EXPECT_EQ(it.ui->moneyText->text, "0");
    EXPECT_EQ(it.ui->levelText->text, "1");
    EXPECT_EQ(timeScale(), 1.0f);
    EXPECT_FLOAT_EQ(step(), 0.02f);
    EXPECT_EQ(runtime.time().targetFrameRate, 60);
    EXPECT_EQ(inspect().audioManager(), it.audio) << "the sound registry is found by type";
    EXPECT_TRUE(it.ui->tapToStartPanel->activeSelf()) << "panels stay as the level data has them";
    EXPECT_FALSE(it.ui->pausePanel->activeSelf());
}

TEST_F(LevelFlowTest, ASavedLevelOtherThanTheOpenSceneIsLoadedAfterTheFirstFrameRanInFull) {
    ASSERT_TRUE(store.setInt("lastPlayedLevel", 2));
    ASSERT_TRUE(store.setInt("money", 450));
    ASSERT_TRUE(store.setInt("fakeLevel", 7));
    ASSERT_TRUE(store.setInt("incremental2", 1));
    // The replacement scene is empty, so no second interface runs there, and the list of three
    // makes the saved index 2 a valid one.
    runtime.setSceneFactory([](int32_t) { return std::make_unique<engine::Scene>("saved"); }, 3);
    scene().setBuildIndex(0);
    it = buildInterface(scene());
    engine::ui::Text* money = it.ui->moneyText;
    std::string shownMoney;
    std::string shownLevel;
    float range = 0.0f;
    std::string rangePrice;
    // The render phase still sees the scene that is about to be replaced.
    runtime.render = [&](engine::Scene&) {
        // Copied as text during the render phase, because the widgets go away with their scene
        // before frames(1) returns.
        shownMoney = money->text;
        shownLevel = it.ui->levelText->text;
        range = it.player->targetLenght;
        rangePrice = it.ui->incrementals[1].priceText->text;
    };
    frames(1);
    // The callback holds references to locals and to widgets of the replaced scene, so it must not
    // run in a later frame.
    runtime.render = nullptr;
    EXPECT_EQ(shownMoney, "450");
    EXPECT_EQ(shownLevel, "7");
    EXPECT_EQ(range, 6.0f) << "the upgrades were pushed before the scene went";
    EXPECT_EQ(rangePrice, "200");
    EXPECT_EQ(scene().name(), "saved");
    EXPECT_EQ(scene().buildIndex(), 2);
}

TEST_F(LevelFlowTest, TheSavedLevelSceneStaysWhenItIsTheOpenOne) {
    ASSERT_TRUE(store.setInt("lastPlayedLevel", 1));
    startAt(1, 3);
    frames(2);
    // This is the check that counts: a scene reloaded by the factory would carry the name "level1"
    // as well.
    EXPECT_TRUE(loads.empty());
    EXPECT_EQ(scene().name(), "level1");
}

TEST_F(LevelFlowTest, ALevelFilePlayedOutsideTheSceneListIsNotReplacedByTheSavedLevel) {
    ASSERT_TRUE(store.setInt("lastPlayedLevel", 1));
    runtime.setSceneFactory(
        [this](int32_t i) {
            loads.push_back(i);
            return std::make_unique<engine::Scene>("listed");
        },
        3);
    start();  // build index -1
    frames(2);
    EXPECT_TRUE(loads.empty());
    EXPECT_EQ(scene().name(), "ui");
}

// ---- tap to start, pause, resume

TEST_F(LevelFlowTest, TheStartButtonHidesTheTapPanelAndPlays) {
    start();
    EXPECT_EQ(it.manager->state, State::WaitToTap);
    EXPECT_TRUE(it.startButton->click());
    EXPECT_FALSE(it.ui->tapToStartPanel->activeSelf());
    EXPECT_EQ(it.manager->state, State::Playing);
    // A click reports whether it had an effect, and a button under a hidden panel has none.
    EXPECT_FALSE(it.startButton->click()) << "the button went with its panel";
}

TEST_F(LevelFlowTest, StartLevelIsReachableByNameAsTheBotCallsIt) {
    start();
    EXPECT_TRUE(it.ui->callByName("StartLevel"));
    EXPECT_EQ(it.manager->state, State::Playing);
}

// The pause can interrupt play or the wait for the first tap, and resuming must lead back to
// whichever it was.
struct PauseCase {
    const char* name;
    bool startFirst;    // StartLevel before the pause
    State afterResume;  // the state the pause interrupted
};
std::ostream& operator<<(std::ostream& o, const PauseCase& c) { return o << c.name; }

class PauseResumeTest : public LevelFlowTest, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(PauseResumeTest, PauseStopsTimeAndResumePlaysWithoutASecondThrowLoop) {
    start();
    if (GetParam().startFirst) it.ui->StartLevel();
    // Taken after the optional start, so a running throw loop is already part of the number that
    // the resume must come back to.
    const size_t routines = scene().liveRoutineCount();
    const int before = selections();

    it.ui->PauseGame();
    EXPECT_TRUE(it.ui->pausePanel->activeSelf());
    EXPECT_EQ(it.manager->state, State::Stop);
    EXPECT_EQ(timeScale(), 0.0f);
    EXPECT_EQ(step(), 0.0f);
    EXPECT_EQ(selections(), before + 1);
    // Half a second of frames at time scale 0: the pause does not end by itself.
    frames(30);
    EXPECT_TRUE(it.ui->pausePanel->activeSelf());

    it.ui->ResumeGame();
    EXPECT_EQ(timeScale(), 1.0f);
    EXPECT_FLOAT_EQ(step(), 0.02f);
    EXPECT_EQ(it.manager->state, GetParam().afterResume) << "back to the state the pause interrupted";
    // The resume leaves the tap panel as it was: hidden if the level had been started, shown if
    // not.
    EXPECT_EQ(it.ui->tapToStartPanel->activeSelf(), !GetParam().startFirst);
    EXPECT_EQ(selections(), before + 2);
    EXPECT_EQ(scene().liveRoutineCount(), routines) << "coming from Stop, no throw loop starts";
    EXPECT_TRUE(it.ui->pausePanel->activeSelf()) << "the panel closes 0.2 s later, not at once";
    frames(11);  // 0.183 s
    EXPECT_TRUE(it.ui->pausePanel->activeSelf());
    // 13 frames in all, 0.217 s, which is past the 0.2 s delay.
    frames(2);
    EXPECT_FALSE(it.ui->pausePanel->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(States, PauseResumeTest,
                         ::testing::Values(PauseCase{"WhilePlaying", true, State::Playing},
                                           PauseCase{"BeforeTheTap", false, State::WaitToTap}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LevelFlowTest, APauseBeforeTheTapResumesToTheTapWhichThenStartsTheRun) {
    start();
    // Counted before the tap, when no throw loop runs yet; the last check needs a larger number
    // than this.
    const size_t idle = scene().liveRoutineCount();
    it.ui->PauseGame();
    it.ui->ResumeGame();
    frames(30);
    EXPECT_EQ(it.manager->state, State::WaitToTap);
    EXPECT_TRUE(it.ui->tapToStartPanel->activeSelf()) << "the start panel and its shop stay";
    EXPECT_FALSE(it.ui->pausePanel->activeSelf());
    it.startButton->click();
    EXPECT_EQ(it.manager->state, State::Playing);
    EXPECT_FALSE(it.ui->tapToStartPanel->activeSelf());
    EXPECT_GT(scene().liveRoutineCount(), idle) << "the tap starts the throw loop";
}

// The pause button stays on screen for 0.2 s after the win, until the level-complete panel shows.
struct WinPauseCase {
    const char* name;
    State before;     // Stop: paused at the final wall, just before the win; Win: just after it
    int pausedAfter;  // frames after the win (or, for Stop, after the wall) before the pause
};
std::ostream& operator<<(std::ostream& o, const WinPauseCase& c) { return o << c.name; }

class WinPauseTest : public LevelFlowTest, public ::testing::WithParamInterface<WinPauseCase> {};

// Walks through the final wall, an optional win and a pause, then resumes. The manager must return
// to the interrupted state, so that a win is not turned back into play.
TEST_P(WinPauseTest, APauseAtTheWinResumesIntoTheWinNotIntoPlay) {
    const WinPauseCase& c = GetParam();
    start();
    it.ui->StartLevel();
    it.manager->UpdateGameState(State::Stop);  // the runner reached the final wall
    if (c.before == State::Win) it.manager->UpdateGameState(State::Win);
    // At most 11 frames, or 0.183 s, which is still short of the 0.2 s after which the pause
    // button goes.
    frames(c.pausedAfter);
    ASSERT_TRUE(it.ui->pauseButton->activeSelf()) << "the pause can still be pressed";
    it.ui->PauseGame();
    frames(20);
    it.ui->ResumeGame();
    EXPECT_EQ(it.manager->state, c.before);
    // In the wall case the win has not come yet, so it is sent after the resume, and the resumed
    // Stop must still let it through.
    if (c.before == State::Stop) it.manager->UpdateGameState(State::Win);  // the second after the wall ends
    // Half a second, enough for the level-complete panel with its delay of 0.2 s.
    frames(30);
    EXPECT_EQ(it.manager->state, State::Win) << "nothing plays behind the level-complete panel";
    EXPECT_TRUE(it.ui->levelCompletePanel->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Moments, WinPauseTest,
                         ::testing::Values(WinPauseCase{"AtTheWin", State::Win, 0},
                                           WinPauseCase{"JustBeforeThePanel", State::Win, 11},
                                           WinPauseCase{"AtTheFinalWall", State::Stop, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LevelFlowTest, AWinThatComesDuringAFastPauseStaysAfterTheResume) {
    start();
    it.ui->StartLevel();
    it.manager->UpdateGameState(State::Stop);  // at the final wall
    it.ui->PauseGame();
    // The fifth press makes time run at scale 3 although the manager is still in Stop, so the game
    // can reach the win before anyone resumes.
    for (int i = 0; i < 5; ++i) it.ui->IncreaseTimeScale();
    it.manager->UpdateGameState(State::Win);  // the second after the wall runs on at time scale 3
    // The pause had interrupted Stop, but the win is newer: restoring the remembered state here
    // would undo it.
    it.ui->ResumeGame();
    EXPECT_EQ(it.manager->state, State::Win);
}

TEST_F(LevelFlowTest, ThePlayingLoopThatWasPausedIsTheOnlyOneAfterTheResume) {
    start();
    it.ui->StartLevel();
    const size_t playing = scene().liveRoutineCount();
    ASSERT_GE(playing, 1u) << "the throw loop runs";
    it.ui->PauseGame();
    it.ui->ResumeGame();
    // A second round, because a loop added by each resume would show as a growing count.
    it.ui->PauseGame();
    it.ui->ResumeGame();
    EXPECT_EQ(scene().liveRoutineCount(), playing);
}

// ---- speed-up

TEST_F(LevelFlowTest, TheSpeedUpActsOnEveryFifthPressOnly) {
    start();
    struct Press {
        int n;
        float scale;
        int32_t count;
    };
    // Press 7 and 8 have no entry of their own; the loop below makes them on the way from 6 to 9.
    // The count goes back to 0 on each fifth press, and a further five at scale 3 leave the scale
    // at 3.
    const std::vector<Press> expected = {{1, 1.0f, 1}, {2, 1.0f, 2}, {3, 1.0f, 3}, {4, 1.0f, 4},
                                         {5, 3.0f, 0}, {6, 3.0f, 1}, {9, 3.0f, 4}, {10, 3.0f, 0}};
    int done = 0;
    for (const Press& p : expected) {
        while (done < p.n) {
            it.ui->IncreaseTimeScale();
            ++done;
        }
        EXPECT_EQ(timeScale(), p.scale) << "press " << p.n;
        EXPECT_EQ(inspect().timescalePressCount(), p.count) << "press " << p.n;
    }
    // The physics step grows with the time scale: 0.02 s times 3.
    EXPECT_FLOAT_EQ(step(), 0.06f);
    EXPECT_EQ(it.manager->state, State::WaitToTap) << "the state is not touched";
}

TEST_F(LevelFlowTest, TheFifthSpeedUpPressHidesThePausePanelAndLeavesThePause) {
    start();
    it.ui->StartLevel();
    it.ui->PauseGame();
    // Four presses are counted but change nothing, so the pause still holds.
    for (int i = 0; i < 4; ++i) it.ui->IncreaseTimeScale();
    EXPECT_TRUE(it.ui->pausePanel->activeSelf());
    EXPECT_EQ(timeScale(), 0.0f);
    it.ui->IncreaseTimeScale();
    EXPECT_FALSE(it.ui->pausePanel->activeSelf());
    EXPECT_EQ(timeScale(), 3.0f);
    // Time runs again while the state stays Stop: the speed-up does not act as a resume.
    EXPECT_EQ(it.manager->state, State::Stop);
}

// ---- level complete and level fail

TEST_F(LevelFlowTest, LevelCompleteShowsOneEmojiAtOnceAndThePanel02SecondsLater) {
    start();
    it.ui->LevelComp();
    EXPECT_EQ(activeEmojis("HappyEmojis"), 1);
    EXPECT_TRUE(it.ui->pauseButton->activeSelf());
    // 11 frames are 0.183 s and the two after them make 0.217 s, which puts the 0.2 s delay
    // between the two groups of checks.
    frames(11);
    EXPECT_FALSE(it.ui->levelCompletePanel->activeSelf());
    frames(2);
    EXPECT_FALSE(it.ui->pauseButton->activeSelf());
    EXPECT_FALSE(it.ui->levelIndicator->activeSelf());
    EXPECT_FALSE(it.ui->progressSlider->gameObject().activeSelf());
    EXPECT_TRUE(it.ui->confettiRain->activeSelf());
    EXPECT_TRUE(it.ui->levelCompletePanel->activeSelf());
    EXPECT_EQ(it.ui->prizeMoneyText->text, "0") << "the count-up has begun";
}

TEST_F(LevelFlowTest, WinStartsTheLevelCompleteSequence) {
    start();
    it.ui->StartLevel();
    it.manager->UpdateGameState(State::Stop);
    // Win is reached by way of Stop, as at the final wall, and no direct call of LevelComp is
    // made: the state change alone must start the sequence.
    it.manager->UpdateGameState(State::Win);
    frames(13);
    EXPECT_TRUE(it.ui->levelCompletePanel->activeSelf());
}

TEST_F(LevelFlowTest, EachLevelCompleteHidesTheOtherEmojis) {
    start();
    for (int i = 0; i < 6; ++i) {
        it.ui->LevelComp();
        // Several calls without a frame between them; an emoji left over from an earlier call
        // would raise the number above 1.
        EXPECT_EQ(activeEmojis("HappyEmojis"), 1) << i;
    }
}

TEST_F(LevelFlowTest, DeveloperKeyFShowsASadEmojiAndTheFailPanelWithoutConfettiOrPrize) {
    start();
    frameWithKey(engine::Key::F);
    EXPECT_EQ(activeEmojis("SadEmojis"), 1);
    EXPECT_EQ(activeEmojis("HappyEmojis"), 0);
    // A full second, well past the panel delay, so confetti or a level-complete panel would have
    // had time to appear.
    frames(60);
    EXPECT_TRUE(it.ui->levelFailPanel->activeSelf());
    EXPECT_FALSE(it.ui->pauseButton->activeSelf());
    EXPECT_FALSE(it.ui->confettiRain->activeSelf());
    EXPECT_FALSE(it.ui->levelCompletePanel->activeSelf());
    EXPECT_EQ(it.manager->state, State::WaitToTap) << "the fail screen changes no state";
    EXPECT_EQ(SaveLoadManager::GetMoney(), 0);
    frameWithKey(engine::Key::F);
    EXPECT_FALSE(it.ui->levelFailPanel->activeSelf()) << "hidden before the sequence starts again";
    // The panel comes back only after the same 0.2 s delay, so the second key press runs the
    // sequence anew.
    frames(13);
    EXPECT_TRUE(it.ui->levelFailPanel->activeSelf());
}

TEST_F(LevelFlowTest, DeveloperKeyCWhilePausedShowsTheEmojiAndWaitsForTimeToRunAgain) {
    start();
    it.ui->StartLevel();
    it.ui->PauseGame();
    frameWithKey(engine::Key::C);
    EXPECT_EQ(activeEmojis("HappyEmojis"), 1);
    // Two seconds of frames without effect: the delay before the panel counts game time, which
    // stands still in the pause.
    frames(120);
    EXPECT_FALSE(it.ui->levelCompletePanel->activeSelf());
    EXPECT_TRUE(it.ui->pauseButton->activeSelf());
    it.ui->ResumeGame();
    // The delay runs in full after the resume, again 13 frames.
    frames(13);
    EXPECT_TRUE(it.ui->levelCompletePanel->activeSelf());
}

TEST_F(LevelFlowTest, DeveloperKeyCAgainRunsTheWholeSequenceAndSavesThePrizeAgain) {
    start();
    frameWithKey(engine::Key::C);
    // Two seconds cover the panel delay and the count-up, at whose end the prize of 100 is saved.
    frames(120);
    EXPECT_EQ(SaveLoadManager::GetMoney(), 100);
    frameWithKey(engine::Key::C);
    EXPECT_FALSE(it.ui->levelCompletePanel->activeSelf()) << "hidden before the sequence starts again";
    frames(120);
    EXPECT_TRUE(it.ui->levelCompletePanel->activeSelf());
    EXPECT_EQ(SaveLoadManager::GetMoney(), 200);
    // Each run of the sequence pays its own prize, so the guard against double saving must start
    // afresh with the sequence.
    EXPECT_EQ(eventsOf("prize").size(), 2u);
}

TEST_F(LevelFlowTest, DeveloperKeySpaceAddsTenThousandAndRefreshesCounterAndShop) {
    start();
    EXPECT_FALSE(it.shopButtons[0]->interactable);
    frameWithKey(engine::Key::Space);
    EXPECT_EQ(SaveLoadManager::GetMoney(), 10000);
    EXPECT_EQ(it.ui->moneyText->text, "10000");
    // With nothing saved the first button was locked; the key must refresh the shop at once,
    // without a further change of money.
    for (engine::ui::Button* b : it.shopButtons) EXPECT_TRUE(b->interactable);
    for (engine::GameObject* c : it.covers) EXPECT_FALSE(c->activeSelf());
}

TEST_F(LevelFlowTest, AllThreeDeveloperKeysActInOneFrame) {
    start();
    // All three are pressed before the frame, so the handler must test each key by itself and not
    // stop at the first hit.
    press(engine::Key::C);
    press(engine::Key::F);
    press(engine::Key::Space);
    frames(1);
    EXPECT_EQ(activeEmojis("HappyEmojis"), 1);
    EXPECT_EQ(activeEmojis("SadEmojis"), 1);
    EXPECT_EQ(SaveLoadManager::GetMoney(), 10000);
    // No key goes down in this second frame, so the money must not grow again.
    frames(1);
    EXPECT_EQ(SaveLoadManager::GetMoney(), 10000) << "a key acts in the frame it goes down";
}

// ---- next level and restart

struct NextCase {
    const char* name;
    int32_t active;
    // Acts as the last build index and not as a number of levels: with 2, scene 2 is still played
    // and the one after it is scene 0.
    int32_t levelCountOfGame;
    int32_t sceneCount;
    int32_t next;
};
std::ostream& operator<<(std::ostream& o, const NextCase& c) { return o << c.name; }

class NextLevelTest : public LevelFlowTest, public ::testing::WithParamInterface<NextCase> {};

TEST_P(NextLevelTest, LoadsTheNextBuildIndexAndWrapsAfterTheLast) {
    const NextCase& c = GetParam();
    // Saved as the open scene; any other value would make the first frame load a scene of its own
    // and spoil loads.
    ASSERT_TRUE(store.setInt("lastPlayedLevel", c.active));
    ASSERT_TRUE(store.setInt("fakeLevel", 4));
    Options o;
    o.levelCountOfGame = c.levelCountOfGame;
    startAt(c.active, c.sceneCount, o);
    it.ui->LoadNextLevel();
    EXPECT_EQ(SaveLoadManager::GetFakeLevel(), 5) << "saved at the start of the load";
    // Leaving during the wait keeps the old scene as the saved one, while the shown level number
    // has already gone up.
    EXPECT_EQ(SaveLoadManager::GetLastPlayedLevel(), c.active) << "saved only when the scene changes";
    // 29 frames are 0.483 s and two more make 0.517 s, so the scene changes after half a second
    // and not before.
    frames(29);
    EXPECT_TRUE(loads.empty());
    frames(2);
    ASSERT_EQ(loads, std::vector<int32_t>{c.next});
    EXPECT_EQ(SaveLoadManager::GetLastPlayedLevel(), c.next);
    EXPECT_EQ(scene().buildIndex(), c.next);
    // The factory has pointed it at the new interface, which writes its level text in its first
    // frame.
    frames(1);
    EXPECT_EQ(it.ui->levelText->text, "5") << "the shown level keeps growing";
    EXPECT_FALSE(inspect().isLoading()) << "a new scene, a new interface";
}

INSTANTIATE_TEST_SUITE_P(Indexes, NextLevelTest,
                         ::testing::Values(NextCase{"First", 0, 2, 3, 1}, NextCase{"Middle", 1, 2, 3, 2},
                                           NextCase{"AfterTheLastComesTheFirst", 2, 2, 3, 0},
                                           NextCase{"OnlyOneLevel", 0, 0, 1, 0},
                                           // A level count past the scene list's end wraps at the list's end.
                                           NextCase{"SceneListShorterThanTheLevelCount", 2, 5, 3, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LevelFlowTest, TheNextLevelWaitsRealTimeAndStartsTheTransition) {
    startAt(0, 3);
    it.ui->StartLevel();
    // Starts from a pause to show that the load itself sets time running again.
    it.ui->PauseGame();
    const int before = selections();
    // Copied now, while the old interface is the one that it refers to.
    engine::Animator* transition = it.ui->transitionCircleAnim;
    it.ui->LoadNextLevel();
    EXPECT_EQ(timeScale(), 1.0f);
    EXPECT_TRUE(transition->GetBool("on"));
    EXPECT_EQ(selections(), before + 1);
    // Game time is stopped again after the load has begun; the scene must still change after 31
    // frames, so the wait does not depend on the time scale.
    runtime.setTimeScale(0.0f);  // real seconds go on
    frames(31);
    EXPECT_EQ(loads, std::vector<int32_t>{1});
}

// NEXT (or a restart) pressed at any moment after the win, however early: the level is left with
// the prize saved, exactly once. The count-up saves it about 1.1 s after the win.
struct LeaveCase {
    const char* name;
    // Chosen around the two moments that matter at 60 frames a second: the panel at 0.2 s and the
    // prize saved by the count-up at about 1.1 s.
    int framesAfterWin;
    bool restart;
};
std::ostream& operator<<(std::ostream& o, const LeaveCase& c) { return o << c.name; }

class LeaveAfterWinTest : public LevelFlowTest, public ::testing::WithParamInterface<LeaveCase> {};

// The prize can be saved by the count-up or by leaving the level, whichever comes first, and the
// other must then not save it again.
TEST_P(LeaveAfterWinTest, ThePrizeIsSavedOnceBeforeTheLevelIsLeft) {
    const LeaveCase& c = GetParam();
    startAt(0, 3);
    it.ui->StartLevel();
    it.manager->UpdateGameState(State::Stop);
    it.manager->UpdateGameState(State::Win);
    frames(c.framesAfterWin);
    if (c.restart) it.ui->RestartLevel();
    else it.ui->LoadNextLevel();
    // Read right after the call with no frame between, so the saving cannot wait for the scene
    // change.
    EXPECT_EQ(SaveLoadManager::GetMoney(), 100) << "saved when the level starts to go";
    // 70 frames are 1.17 s, enough for the half second before a next level and the full second
    // before a restart.
    frames(70);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(SaveLoadManager::GetMoney(), 100);
    // The money alone could hide a repeated event, so the number of prize events is checked as
    // well.
    EXPECT_EQ(eventsOf("prize").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Moments, LeaveAfterWinTest,
                         ::testing::Values(LeaveCase{"AtTheWin", 0, false}, LeaveCase{"AsThePanelShows", 13, false},
                                           LeaveCase{"DuringTheCountUp", 58, false},
                                           LeaveCase{"AfterTheSave", 80, false},
                                           LeaveCase{"RestartDuringTheCountUp", 30, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LevelFlowTest, OnlyTheFirstOfSeveralLoadsStarts) {
    startAt(0, 3);
    it.ui->LoadNextLevel();
    it.ui->LoadNextLevel();
    // A restart is refused too: both kinds of load share one guard.
    it.ui->RestartLevel();
    EXPECT_TRUE(inspect().isLoading());
    // The number starts at 1 when nothing is saved, and a second accepted load would have made it
    // 3.
    EXPECT_EQ(SaveLoadManager::GetFakeLevel(), 2) << "one next-level load";
    // Longer than a restart's wait of one second, so a load that was wrongly accepted would show
    // up in loads.
    frames(70);
    EXPECT_EQ(loads, std::vector<int32_t>{1});
}

TEST_F(LevelFlowTest, RestartReloadsTheSceneAfterOneSecondAndSavesNothing) {
    ASSERT_TRUE(store.setInt("lastPlayedLevel", 1));
    ASSERT_TRUE(store.setInt("fakeLevel", 3));
    ASSERT_TRUE(store.setInt("incremental1", 2));
    startAt(1, 3);
    frameWithKey(engine::Key::C);
    frames(90);  // 0.2 + 0.7 s, then the count-up: the prize is saved
    // Asserted before the restart, so the equal amount further down shows that restarting neither
    // pays the prize again nor takes it away.
    ASSERT_EQ(SaveLoadManager::GetMoney(), 100);
    it.ui->RestartLevel();
    it.ui->RestartLevel();
    // 59 frames are 0.983 s and 61 are 1.017 s, which frames the one-second wait. The second
    // restart call must not begin it anew.
    frames(59);
    EXPECT_TRUE(loads.empty());
    frames(2);
    EXPECT_EQ(loads, std::vector<int32_t>{1});
    EXPECT_EQ(SaveLoadManager::GetMoney(), 100);
    EXPECT_EQ(SaveLoadManager::GetFakeLevel(), 3);
    EXPECT_EQ(SaveLoadManager::GetLastPlayedLevel(), 1);
    // Upgrade levels count from 0 here, while the stored key is "incremental1".
    EXPECT_EQ(SaveLoadManager::GetIncrementalLevel(0), 2);
    // The last load event belongs to the restart and gives its reason.
    EXPECT_EQ(eventsOf("levelLoad").back().data["why"], "restart");
}

TEST_F(LevelFlowTest, RestartOfASceneOutsideTheListSaysWhy) {
    // Started without startAt, so the scene has build index -1 and there is no list entry to load
    // again.
    start();
    it.ui->RestartLevel();
    // Past the restart's one-second wait, so the attempt to load has been made before the log is
    // searched.
    frames(70);
    bool said = false;
    for (const std::string& l : engine::Log::lines())
        said = said || l.find("not in the scene list") != std::string::npos;
    EXPECT_TRUE(said);
}

}  // namespace
}  // namespace uitest
