// The real program as a user meets it: scripts/run with this build's tree on a virtual X display,
// driven by mouse and keyboard and checked on the screen and in the world's log.
#if TARVO_X11_TEST
#include "real_run.h"
#include "real_layout.h"
#include "real_steps_balloons.h"
#include "real_steps_buy.h"
#include "real_steps_camera.h"
#include "real_steps_decorate.h"
#include "real_steps_dress.h"
#include "real_steps_face.h"
#include "real_steps_floor.h"
#include "real_steps_hint.h"
#include "real_steps_history.h"
#include "real_steps_list.h"
#include "real_steps_logout.h"
#include "real_steps_pages.h"
#include "real_steps_snapshot.h"

// A control is found by its own picture: its opaque pixels within two levels, its clear ones ignored.
TEST(RealProgram, AControlIsFoundByTheOpaquePixelsOfItsOwnPicture)
{
    // A corner: brown edge, light inside, clear outside (the clear pixels would never match the screen).
    ScreenPicture corner;
    corner.width = 4, corner.height = 3;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            corner.pixels.push_back(x + y < 1 ? std::array<uint8_t, 4>{0, 0, 0, 0}
                                    : x == 0 || y == 0 ? std::array<uint8_t, 4>{120, 90, 70, 255}
                                                       : std::array<uint8_t, 4>{248, 240, 235, 255});
    struct Case
    {
        int left, top, level;
        bool found;
    } const cases[] = {{0, 0, 0, true}, {36, 27, 2, true}, {7, 5, -2, true}, {7, 5, 3, false}, {7, 5, -3, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.left) + "," + std::to_string(c.top) + " level " + std::to_string(c.level));
        const std::optional<ScreenBox> box = RealRunScreenWith(corner, c.left, c.top, c.level).findPicture(corner);
        ASSERT_EQ(box.has_value(), c.found);
        if (c.found) { EXPECT_TRUE(box->left == c.left && box->top == c.top && box->width == 4 && box->height == 3); }
    }
    // Twice on the screen: both are counted, the first row's is returned.
    ScreenImage twice = RealRunScreenWith(corner, 20, 10, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            if (corner.pixels[size_t(y * 4 + x)][3] == 255)
                twice.pixels[size_t((2 + y) * 40 + 30 + x)] = {corner.pixels[size_t(y * 4 + x)][0],
                                                               corner.pixels[size_t(y * 4 + x)][1],
                                                               corner.pixels[size_t(y * 4 + x)][2]};
    int count = 0;
    const std::optional<ScreenBox> first = twice.findPicture(corner, 2, &count, 5);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(first->left == 30 && first->top == 2);
    // Stretched as a layout's scale draws it; a picture with no opaque pixel or larger than the
    // screen is never found.
    const ScreenPicture wide = corner.scaled(8, 6);
    EXPECT_TRUE(RealRunScreenWith(wide, 3, 4, 1).findPicture(wide).has_value());
    EXPECT_EQ(wide.pixels[size_t(5 * 8 + 7)], corner.pixels[size_t(2 * 4 + 3)]);
    ScreenPicture clear = corner;
    for (auto& p : clear.pixels) p[3] = 0;
    EXPECT_FALSE(RealRunScreenWith(corner, 0, 0, 0).findPicture(clear).has_value());
    EXPECT_FALSE(RealRunScreenWith(corner, 0, 0, 0).findPicture(corner.scaled(41, 3)).has_value());
}

// A picture read from the pack comes top row first, as the screen's rows: the skin's lower right
// frame corner has its inside at the top left and its rounded corner clear at the bottom right.
TEST(RealProgram, APictureOfThePackComesTopRowFirst)
{
    const ScreenPicture corner = RealRunPicture(TARVO_BUILD_DIR "/data.big", "gui\\default\\skin\\frame_8.tga");
    ASSERT_EQ(corner.width, 8);
    ASSERT_EQ(corner.height, 8);
    const auto at = [&](int x, int y) { return corner.pixels[size_t(y * corner.width + x)]; };
    EXPECT_EQ(at(0, 0), (std::array<uint8_t, 4>{235, 240, 248, 255}));
    EXPECT_EQ(at(0, 7), (std::array<uint8_t, 4>{70, 90, 120, 255}));
    EXPECT_EQ(at(7, 7)[3], 0);
}

// Signed in on the world's sign-in form with mouse and keyboard, the client logs in to the presence
// server as alice; the world's log holds neither her token nor her password; a click in the rooms strip
// enters room 1; she walks there, chats, whispers to the resident and shouts, the
// resident's hostile line and notice leave the client serving, she edits the room and is reminded of
// its picture, links handed over try the hat on and open the shop, and back in the room a
// right-button drag turns the view; SIGTERM to the run's process
// group ends scripts/run with 0. A second run in the same folder, offered a newer version, updates
// the program in place, and the program started in its place signs alice in again.
TEST(RealProgram, ANewcomerSignsInEntersTheRoomWalksChatsAndTheProgramUpdatesItself)
{
    if (::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "no Xvfb";
    XScreen screen;
    ASSERT_TRUE(screen.Start()) << "Xvfb did not start";
    RealRun run(screen.Name());
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(run.Start());
    const auto shotOf = [](const ScreenImage& image, const char* name)
    {
        const std::string path = (std::filesystem::temp_directory_path() / name).string();
        image.save(path);
        return path;
    };

    // The program starts (under the sanitizers, with its browser): the version check, then the page.
    ASSERT_TRUE(RealRunUntil(120, [&] { return RealRunLogHas(run, "files/version.des.sig"); })) << run.Errors();
    EXPECT_TRUE(RealRunLogHas(run, "/files/version.des"));
    ASSERT_TRUE(RealRunUntil(60, [&] { return RealRunLogHas(run, "< GET /en/login"); })) << run.Log();

    // The form's button in the world's colour, at rest; the fields stand at their offsets from it.
    std::optional<ScreenBox> button;
    ASSERT_TRUE(RealRunFindButton(screen, button)) << run.Log();
    // The main menu's back picture, read from the run's pack and stretched across the client's
    // window as its layout does, lies along the window's bottom edge (half its 60 rows) once the
    // menu shows; not while the sign-in form does.
    const ScreenPicture back = RealRunPicture(run.Run() + "/data.big", "gui\\default\\skin\\back_fill.tga");
    ASSERT_GT(back.width, 0);
    const std::optional<ScreenBox> client = screen.LargestWindow();
    ASSERT_TRUE(client.has_value());
    const ScreenPicture bar = back.scaled(client->width, 4);
    const auto menuShown = [&](const ScreenImage& image)
    {
        const std::optional<ScreenBox> box = image.findPicture(bar);
        return box && box->left == client->left && box->top >= client->top + client->height - 30 &&
               box->top + box->height <= client->top + client->height;
    };
    EXPECT_FALSE(menuShown(screen.Read()));
    auto signInClick = started;
    RealRunSignIn(screen, run, button, signInClick);
    if (HasFatalFailure()) return;
    // From the click until the start scene shows, the window keeps a frame the program draws: no
    // read of it is black all over (a frame presented before anything was drawn into it).
    int blackReads = 0;
    const auto black = [&](const ScreenImage& image)
    {
        size_t dark = 0, all = 0;
        for (int y = client->top; y < client->top + client->height; y += 4)
            for (int x = client->left; x < client->left + client->width; x += 4, ++all)
            {
                const auto& p = image.pixels[size_t(y) * size_t(image.width) + size_t(x)];
                dark += p[0] < 8 && p[1] < 8 && p[2] < 8;
            }
        if (all && dark * 10 > all * 9) ++blackReads;
        return image;
    };
    ASSERT_TRUE(RealRunUntil(20, [&] { return RealRunLogHas(run, "id=17"); })) << run.Log();
    const std::string log = run.Log();
    EXPECT_NE(log.find("authsa ***"), std::string::npos) << log;
    EXPECT_EQ(log.find("a1ce5ec7e7"), std::string::npos);
    EXPECT_EQ(log.find("looking-glass"), std::string::npos);
    // Signed in, the form is gone from the screen.
    EXPECT_TRUE(RealRunUntil(20, [&] { return !black(screen.Read()).find(kWorldButtonColour).has_value(); }));

    // The main menu appears.
    ScreenImage last;
    const bool menu = RealRunUntil(20,
                                   [&]
                                   {
                                       last = black(screen.Read());
                                       return menuShown(last);
                                   });
    EXPECT_TRUE(menu) << "the screen is in " << (menu ? std::string() : shotOf(last, "tarvo-real-menu.ppm"));
    EXPECT_EQ(blackReads, 0) << "the window went black between the sign-in and the start scene";

    // Enter a room through the rooms strip; both avatars' skin on screen.
    RealRunEnterFromTheStrip(screen, run, *client);
    if (HasFatalFailure()) return;
    // The room shows: the resident's skin and the walking hint in the tutorial's own back colour
    // (the centre of its picture), which stands beside alice and covers her in this camera.
    const ScreenPicture hintBack =
        RealRunPicture(run.Run() + "/data.big", "gui\\default\\skin\\tutorial_back.tga");
    ASSERT_GT(hintBack.width, 0);
    const auto& centre = hintBack.pixels[size_t(hintBack.height / 2 * hintBack.width + hintBack.width / 2)];
    const std::array<uint8_t, 3> hintColour{centre[0], centre[1], centre[2]};
    std::vector<ScreenBox> avatars;
    std::optional<ScreenBox> hint;
    const bool roomShown = RealRunUntil(20,
                                        [&]
                                        {
                                            last = screen.Read();
                                            avatars = last.figures(kWorldFigureColours);
                                            hint = last.find(hintColour, 2, 2000);
                                            return hint && !avatars.empty();
                                        });
    const auto roomFrame = std::chrono::steady_clock::now();
    ASSERT_TRUE(roomShown) << avatars.size() << " skin regions, hint " << hint.has_value() << "; the screen is in "
                           << shotOf(last, "tarvo-real-room.ppm") << "\n" << run.Log();
    const auto seconds = [](auto from, auto to) { return std::chrono::duration<double>(to - from).count(); };
    std::printf("real program: start to the first room frame %.1f s, sign-in click to it %.1f s\n",
                seconds(started, roomFrame), seconds(signInClick, roomFrame));
    std::fflush(stdout); // before the next start's child takes over its own stdout
    RealRunFloorShows(screen, run, *client, avatars);
    // The resident, whom the hint does not cover, is the largest skin region.
    // (Found at rest: the same box in two reads in a row, once his avatar is fully drawn.)
    const auto largest = [](const std::vector<ScreenBox>& boxes)
    {
        return *std::max_element(boxes.begin(), boxes.end(), [](const ScreenBox& a, const ScreenBox& b)
                                 { return a.width * a.height < b.width * b.height; });
    };
    ScreenBox resident = largest(avatars);
    RealRunUntil(20,
                 [&]
                 {
                     const std::vector<ScreenBox> now = screen.Read().figures(kWorldFigureColours);
                     if (now.empty()) return false;
                     const ScreenBox box = largest(now);
                     const bool still = box.left == resident.left && box.top == resident.top &&
                                        box.width == resident.width && box.height == resident.height;
                     resident = box;
                     return still;
                 });
    // His idle pose moves while he stands: the pixels around him change between reads; the world
    // has told the client the pet's state of item 104.
    {
        const ScreenBox around{resident.left - 20, resident.top - 20, resident.width + 40, resident.height + 40};
        const auto first = last.region(around);
        EXPECT_TRUE(RealRunUntil(20, [&] { return screen.Read().region(around) != first; }));
        EXPECT_TRUE(RealRunLogHas(run, "simu 104"));
    }

    // Walk: clicks on a free floor point to the resident's right walk alice there (the first
    // selection after the start goes no further): her walk at the room server, her skin region
    // ending at the point, and the tutorial's step earned at the web host.
    const int spotX = resident.centreX() + 82, spotY = resident.centreY() + 10;
    {
        const auto walks = [&] { return RealRunLines(run.Log(), {"room1 ", " < ", " beha 0 17 ", "UserWalk"}); };
        const size_t before = walks();
        bool walked = false;
        for (int click = 0; click < 6 && !walked; ++click)
        {
            screen.Click(spotX, spotY);
            walked = RealRunUntil(1, [&] { return walks() > before; });
        }
        ASSERT_TRUE(walked) << "the screen is in " << shotOf(screen.Read(), "tarvo-real-walk.ppm") << "\n"
                            << run.Log();
        const bool there = RealRunUntil(20,
                                        [&]
                                        {
                                            last = screen.Read();
                                            for (const ScreenBox& box : last.figures(kWorldFigureColours))
                                                if (RealRunDistance(box, spotX, spotY) <= 16 &&
                                                    RealRunDistance(box, resident.centreX(), resident.centreY()) > 0)
                                                    return true;
                                            return false;
                                        });
        EXPECT_TRUE(there) << "the screen is in " << (there ? std::string() : shotOf(last, "tarvo-real-walked.ppm"));
        EXPECT_TRUE(RealRunUntil(20, [&] { return RealRunLogHas(run, "/api3/tutorial type=room_walk by alice"); }))
            << run.Log();
    }

    // Chat: the room's chat field, clicked at the middle of its place in the main menu's layout, takes
    // typed text; Enter sends it, Ctrl+Enter shouts it.
    const ScreenBox chatField = RealMenuArea(run, *client, u"RoomChatEdit");
    const int chatX = chatField.centreX(), chatY = chatField.centreY();
    const auto sent = [&](const std::string& text, std::initializer_list<std::string_view> more = {})
    {
        std::vector<std::string> texts{"room1 ", " < ", "chat_scene_send", RealRunSaid(text)};
        texts.insert(texts.end(), more.begin(), more.end());
        return [&run, texts]
        {
            size_t count = 0;
            std::istringstream in(run.Log());
            for (std::string line; std::getline(in, line);)
                if (std::all_of(texts.begin(), texts.end(),
                                [&](const std::string& t) { return line.find(t) != std::string::npos; }))
                    ++count;
            return count > 0;
        };
    };
    // The field sends at most one line a second and keeps a refused one: Enter is pressed again
    // until the line is at the room server.
    const auto send = [&](bool shout, const std::function<bool()>& arrived)
    {
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            // Ctrl is held until the line is there: the field reads the modifier's state when it
            // takes the key.
            if (shout) screen.Hold("Control_L", true);
            screen.Key("Return");
            const bool there = RealRunUntil(2, arrived);
            if (shout) screen.Hold("Control_L", false);
            if (there) return true;
        }
        return false;
    };
    const auto say = [&](const std::string& text, const std::function<bool()>& arrived, bool shout = false)
    {
        screen.Click(chatX, chatY);
        screen.Type(text);
        return send(shout, arrived);
    };
    EXPECT_TRUE(say("hi", sent("hi", {R"(\"toid\":0)"}))) << RealRunChatSent(run.Log());
    EXPECT_TRUE(RealRunUntil(20, [&] { return RealRunLines(run.Log(), {"room1 ", " > ", RealRunSaid("hello Alice")}) > 0; }))
        << run.Log();
    RealStepAnswerBalloon(screen, run, *client);
    // A right click on the resident, once the tutorial's hint points at him, opens his buddy menu
    // (its back colour, above the pointer) and earns the hint; its first entry, "Whisper", turns the
    // chat field to him.
    {
        const std::optional<ScreenBox> peopleHint = RealStepAvatarHintShows(screen, resident, hintColour);
        ASSERT_TRUE(peopleHint) << "the screen is in " << shotOf(screen.Read(), "tarvo-real-peoplehint.ppm");
        const int x = resident.centreX(), y = resident.centreY();
        screen.Click(x, y, 3);
        // Found at rest: the same box in two reads in a row.
        std::optional<ScreenBox> menuBox, previous;
        const bool opened = RealRunUntil(20,
                                         [&]
                                         {
                                             last = screen.Read();
                                             std::optional<ScreenBox> now;
                                             for (const ScreenBox& box : last.regions(kRealRunMenuBack, 2, 2000))
                                                 if (box.height > 200 && box.top < y && box.top + box.height >= y - 40 &&
                                                     box.left <= x + 10 && box.left + box.width > x)
                                                     now = box;
                                             const bool still = now && previous && now->left == previous->left &&
                                                                now->top == previous->top && now->width == previous->width &&
                                                                now->height == previous->height;
                                             previous = now;
                                             if (still) menuBox = now;
                                             return still;
                                         });
        ASSERT_TRUE(opened) << "the screen is in " << shotOf(last, "tarvo-real-buddy.ppm");
        RealStepAvatarHintEarned(screen, run, *peopleHint, hintColour);
        last = screen.Read();
        // The menu closes.
        EXPECT_TRUE(RealRunClickUntil(screen, menuBox->left + 70, menuBox->top + 47,
                                      [&] { return screen.Read().region(*menuBox) != last.region(*menuBox); }))
            << "the screen is in " << shotOf(screen.Read(), "tarvo-real-whisper.ppm");
        screen.Type("psst");
        const bool whispered = send(false, sent("psst", {R"(\"toid\":18)"}));
        EXPECT_TRUE(whispered) << RealRunChatSent(run.Log()) << "the screen is in "
                               << (whispered ? std::string() : shotOf(screen.Read(), "tarvo-real-whispered.ppm"));
    }
    // The whisper name at the start of the chat field ("@rowan:") is a button: a click on it ends
    // whispering, and the lines after it go to the room.
    screen.Click(chatField.left + 20, chatY);
    EXPECT_TRUE(say("hi all", sent("HI ALL", {R"(\\\"shout\\\":true)", R"(\"toid\":0)"}), true))
        << RealRunChatSent(run.Log());

    // Hostile: the resident answers "stress" with one line of 10 KB and then a notice of 64 KB that
    // links to a local file; the client goes on: the line stands in a bounded balloon, a click on the
    // notice's balloon opens nothing, no new window shows, and what alice types next is still sent
    // and confirmed.
    {
        const int windows = screen.ShownWindows();
        EXPECT_TRUE(say("stress", sent("stress", {R"(\"toid\":0)"}))) << RealRunChatSent(run.Log());
        EXPECT_TRUE(RealRunUntil(20,
                                 [&]
                                 {
                                     std::istringstream in(run.Log());
                                     for (std::string line; std::getline(in, line);)
                                         if (line.rfind("presence ", 0) == 0 && line.find(" noti ") != std::string::npos &&
                                             line.find("file:///etc/passwd") != std::string::npos && line.size() > 65536)
                                             return true;
                                     return false;
                                 }))
            << RealRunChatSent(run.Log());
        const auto resident10k = [&]
        {
            std::istringstream in(run.Log());
            for (std::string line; std::getline(in, line);)
                if (line.rfind("room1 ", 0) == 0 && line.find(" > ") != std::string::npos &&
                    line.find(R"(\"from_id\":18)") != std::string::npos && line.size() > 10240)
                    return true;
            return false;
        };
        EXPECT_TRUE(resident10k());
        RealStepLongLineBalloon(screen, run, *client);
        RealStepClickTheFileNotice(screen, run, *client);
        EXPECT_TRUE(say("still here", sent("still here"))) << RealRunChatSent(run.Log());
        EXPECT_TRUE(RealRunUntil(20, [&] { return RealRunLines(run.Log(), {"room1 ", " > ", RealRunSaid("still here")}) > 0; }))
            << run.Log();
        EXPECT_TRUE(run.Running());
        EXPECT_EQ(screen.ShownWindows(), windows);
    }
    // Dress: the hat from the outfits strip.
    RealRunDressFromTheStrip(screen, run, *client);
    if (HasFatalFailure()) return;
    // Her face: the second hair item from the face editor.
    RealRunChangeTheHair(screen, run, *client);
    if (HasFatalFailure()) return;
    // The second hair colour on her head, seen closer.
    RealRunTheHairOnHerHead(screen, run, *client);
    if (HasFatalFailure()) return;
    // Buy: the floor item through its item menu.
    RealRunBuyTheFloorItem(screen, run, *client);
    if (HasFatalFailure()) return;
    // Room editing: the room row's "Edit" (at its place in the main menu's layout) turns the row
    // into the editing row and brings the edit gizmo; the editing row's "Done" ends editing, and the
    // room image reminder asks, with its two buttons side by side, for the room's picture; its first
    // button opens the snapshot menu.
    {
        const ScreenBox edit = RealMenuArea(run, *client, u"EditModeButton");
        const ScreenBox done = RealMenuArea(run, *client, u"EndRoomEditButton");
        const ScreenBox row{client->left, edit.top, client->width, edit.height};
        // The row at rest with the pointer away (a tooltip of the chat field reaches into it).
        screen.Move(client->left + 40, client->top + 200);
        std::vector<std::array<uint8_t, 3>> before, previous, editBefore;
        RealRunUntil(5,
                     [&]
                     {
                         const ScreenImage image = screen.Read();
                         before = image.region(row);
                         editBefore = image.region(edit);
                         const bool still = before == previous;
                         previous = before;
                         return still;
                     });
        EXPECT_TRUE(RealRunClickUntil(screen, edit.centreX(), edit.centreY(),
                                      [&] { return RealRunLogHas(run, "< GET /visual/dds/axis2.pakc"); }))
            << run.Log();
        // The pointer off the row, where no tooltip of its buttons shows; the editing row at rest.
        screen.Move(client->left + 40, client->top + 200);
        previous.clear();
        ASSERT_TRUE(RealRunUntil(20,
                                 [&]
                                 {
                                     const auto now = screen.Read().region(row);
                                     const bool still = now != before && now == previous;
                                     previous = now;
                                     return still;
                                 }))
            << "the screen is in " << shotOf(screen.Read(), "tarvo-real-editing.ppm");
        // The editing row has another button where "Edit" stood.
        EXPECT_NE(screen.Read().region(edit), editBefore);
        // Decorate: the bought item carried from the items strip onto the floor.
        RealStepDecorate(screen, run, *client);
        if (HasFatalFailure()) return;
        const auto buttons = [&] { return RealRunBoxButtons(screen.Read()); };
        std::vector<ScreenBox> asked;
        const bool reminded = RealRunClickUntil(screen, done.centreX(), done.centreY(),
                                                [&]
                                                {
                                                    asked = buttons();
                                                    return asked.size() == 2 && asked[0].top == asked[1].top;
                                                },
                                                true);
        ASSERT_TRUE(reminded) << "the screen is in " << shotOf(screen.Read(), "tarvo-real-reminder.ppm");
        // Its first button: the snapshot menu, a picture taken and uploaded.
        RealRunSnapshotStep(screen, run, asked[0]);
        if (HasFatalFailure()) return;
        EXPECT_TRUE(buttons().empty());
        // Editing over, the room row is back with "Edit" released, as it looked before editing.
        screen.Move(client->left + 40, client->top + 200);
        EXPECT_TRUE(RealRunUntil(20, [&] { return screen.Read().region(edit) == editBefore; }))
            << "the screen is in " << shotOf(screen.Read(), "tarvo-real-edited.ppm");
    }

    // A shop link handed over by a second start tries the world's hat on the preview avatar: the
    // hat's template asked for, its colour (lit from the side the avatar faces, the viewer's: within
    // 20 of the hat's own) just above that avatar's skin;
    // a menu link opens the shop's page, whose category list is then chosen by the mouse and the keys.
    // Alice may wear the hat herself by now: only a hat that was not on screen before counts.
    const std::vector<ScreenBox> hatsBefore = screen.Read().regions(kWorldHatColour, 20, 10);
    EXPECT_EQ(run.StartAgain("tarvo:TryItem(" + std::to_string(kRealRunHatTemplate) + ")"), 2)
        << RealRunRead(run.Run() + "/../again.err");
    EXPECT_TRUE(RealRunUntil(20, [&] { return RealRunLines(run.Log(), {"presence ", " < ", " itti " + std::to_string(kRealRunHatTemplate)}) > 0; }))
        << run.Log();
    {
        const bool worn = RealRunUntil(20,
                                       [&]
                                       {
                                           last = screen.Read();
                                           const auto skin = last.figures(kWorldFigureColours);
                                           for (const ScreenBox& hat : last.regions(kWorldHatColour, 20, 10))
                                               for (const ScreenBox& body : skin)
                                                   if (std::find(hatsBefore.begin(), hatsBefore.end(), hat) == hatsBefore.end())
                                                   if (hat.left < body.left + body.width && body.left < hat.left + hat.width &&
                                                       hat.top + hat.height <= body.top && body.top - (hat.top + hat.height) <= 16)
                                                       return true;
                                           return false;
                                       });
        EXPECT_TRUE(worn) << "the screen is in " << (worn ? std::string() : shotOf(last, "tarvo-real-try.ppm"));
    }
    // The items strip before the shop page covers it.
    const int held = RealStepItemsInTheStrip(screen, *client);
    EXPECT_GT(held, 0) << "the screen is in " << shotOf(screen.Read(), "tarvo-real-held.ppm");
    EXPECT_EQ(run.StartAgain("tarvo:ShowMenu(Items)"), 2) << RealRunRead(run.Run() + "/../again.err");
    EXPECT_TRUE(RealRunUntil(20, [&] { return RealRunLogHas(run, "< GET /en/market/shop?"); })) << run.Log();
    // The floor bought through the page comes to the items strip.
    RealStepBuyFromTheShopPage(screen, run, *client, held);
    if (HasFatalFailure()) return;
    // The page again, as the same link brings it back, for its category list: chosen by the mouse
    // and by the keys.
    EXPECT_EQ(run.StartAgain("tarvo:ShowMenu(Items)"), 2) << RealRunRead(run.Run() + "/../again.err");
    RealStepChooseTheShopCategory(screen, run);
    if (HasFatalFailure()) return;

    // The room's view turned by a right-button drag.
    RealStepDragTheFloor(screen, run, *client);
    if (HasFatalFailure()) return;
    // The friends page's chat link: a private chat with Rowan, who answers.
    RealStepChatFromTheFriendsPage(screen, run, *client);
    if (HasFatalFailure()) return;
    // The history survives a kill: a room change, SIGKILL, a new start; Rowan's chat shows the old
    // lines again.
    RealStepHistoryAfterAKill(screen, run, *client);
    if (HasFatalFailure()) return;
    // Log out through the option menu.
    RealStepLogOut(screen, run, *client);
    if (HasFatalFailure()) return;
    RealStepSignInAtOnce(screen, run);
    if (HasFatalFailure()) return;

    // Still no secret of alice in the world's log.
    EXPECT_EQ(run.Log().find("a1ce5ec7e7"), std::string::npos);
    EXPECT_EQ(run.Log().find("looking-glass"), std::string::npos);
    EXPECT_EQ(run.End(10), 0) << run.Errors();

    // Self-update: the run's tree is a copy (the run folder's program is a link to the tree's, which
    // the update replaces), the bundle a folder with this build's program and a marker file; the
    // world announces the next version until the bundle was fetched, then this one.
    const std::string copy = run.Folder() + "/tree", bundle = run.Folder() + "/bundle";
    std::filesystem::create_directories(copy + "/tools/world");
    std::filesystem::create_directories(bundle);
    std::filesystem::copy_file(std::string(TARVO_BUILD_DIR) + "/tarvo", copy + "/tarvo");
    std::filesystem::create_symlink(std::string(TARVO_BUILD_DIR) + "/tools/world/world", copy + "/tools/world/world");
    std::filesystem::create_directory_symlink(std::string(TARVO_BUILD_DIR) + "/content-generated",
                                              copy + "/content-generated");
    std::filesystem::copy_file(std::string(TARVO_BUILD_DIR) + "/tarvo", bundle + "/tarvo");
    std::ofstream(bundle + "/update-marker") << "updated\n";
    run.SetTree(copy);
    run.SetWorldArgs("--latest " + RealRunNextVersion(TARVO_PROJECT_VERSION) + " --bundle " + bundle +
                     " --then-latest " + TARVO_PROJECT_VERSION);
    ASSERT_TRUE(run.Start());
    // The client checks, fetches the bundle, installs it and ends; the program started in its place
    // checks again, finds itself current and shows the sign-in form.
    ASSERT_TRUE(RealRunUntil(120, [&] { return RealRunLogHas(run, "< GET /updates/bundle.tar.gz"); })) << run.Log();
    ASSERT_TRUE(RealRunUntil(60, [&] { return RealRunCount(run.Log(), "files/version.des.sig") >= 2; })) << run.Log();
    // The first client may ask for the sign-in page while it fetches the bundle; the restarted one
    // asks for it after its own check.
    const auto loginAfterLastCheck = [&]
    {
        const std::string log = run.Log();
        const size_t check = log.rfind("files/version.des.sig");
        return check != std::string::npos && log.find("< GET /en/login", check) != std::string::npos;
    };
    ASSERT_TRUE(RealRunUntil(60, loginAfterLastCheck)) << run.Log();
    {
        const std::string log = run.Log();
        EXPECT_LT(log.find("< GET /updates/bundle.tar.gz"), log.rfind("files/version.des.sig"));
    }
    ASSERT_TRUE(RealRunFindButton(screen, button)) << run.Log();
    RealRunSignIn(screen, run, button, signInClick);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(RealRunUntil(20, [&] { return RealRunLogHas(run, "id=17"); })) << run.Log();
    {
        const std::string log = run.Log();
        EXPECT_EQ(RealRunCount(log, "files/version.des.sig"), 2u) << log;
        EXPECT_EQ(RealRunCount(log, "sign-in of alice accepted"), 1u) << log;
    }
    // The program folder holds the bundle's marker and nothing the install left behind.
    EXPECT_TRUE(std::filesystem::exists(run.Run() + "/update-marker"));
    for (const auto& entry : std::filesystem::directory_iterator(run.Run()))
    {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name.find(".update-") == std::string::npos && name.find(".previous") == std::string::npos) << name;
    }
    // The test ends the process group it started.
    run.End(30);
}
#endif
