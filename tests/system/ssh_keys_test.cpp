/* SPDX-License-Identifier: MIT */
/* Keys of people become their files, which hold nothing else and lead nowhere else. */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

#include "logins.h"

namespace {

using testing::HasSubstr;
using testing::Not;
using vorn::tests::Logins;

constexpr char mark[] = "# Written by vorn from its ssh-key instances. Changes are lost.\n";
constexpr char file[] = "/tmp/root/.ssh/authorized_keys";

const std::string rsa =
    "ssh-rsa AAAAB3NzaC1yc2EAAAADAQABAAABAQCXo0WjaeHfVvtXWkRBQbMpeDQLn+j0rCc6RQHSQmXBR5S6sK2z"
    "0jJN9mYMfVWrSzpXUO9FgriEVqi69TIJ5j1Rw5j0W5MfZj+NjTQoNH/joPZbf/6US9+x5s4wgGo6Oe3YwNXNGRhH"
    "hSpcmhnuFVcpoLpP+VGnIJUwlywJ8ZbmGU/FoZ/f14GevEBwdDJsttibk4NMcnda4/Xif6sSxLw/3xh1qZRXnQO7"
    "L88lBxVm0i6fx5SCj+6uQkB+9BGEk3RuqRjS1od8HqBXnUDP4yTvvoW8l47dVkZPnOVgi3x9Llvpw1cNSZdvUNP8"
    "jiGBvaQ+6Hu7R+44yV3fLTeoCqvN";
const std::string short_rsa =
    "ssh-rsa AAAAB3NzaC1yc2EAAAADAQABAAAAgQDRLmrlU1On4ze0U8xJIRQetR0SbyZBufEJyeKdZY9w4HlB6CsK"
    "sKtGvXjytoGQbBj5QiL506CzfANbfpxeAIpY2ah2moPUlbbt1Dk6i+iWk4FlRnVaqrutuq/YsLZeb/kDkxtMIa5c"
    "SZP37qV9dt2ukdPzMifS6jmNa6U4jB8m1w==";
const std::string ecdsa =
    "ecdsa-sha2-nistp384 AAAAE2VjZHNhLXNoYTItbmlzdHAzODQAAAAIbmlzdHAzODQAAABhBCNHu1cV0ZBT5NdU"
    "yFtpfwFYq0we/gQm5TQsci2Di7IXah92XXCZvRAYve3O9XFr2eI//06OrWNgWc4k9ohsZVj3iDzW/rDWwgY8dck6"
    "DFGdZELE6TOhXLypff85wnHI4w==";

std::string key_of(const std::string &name, const std::string &user, const std::string &key)
{
    return "<ssh-key name=\"" + name + "\"><user>" + user + "</user><key>" + key +
           "</key></ssh-key>";
}

class LoginKeys : public Logins {
protected:
    static void add(const std::string &name, const std::string &user, const std::string &key)
    {
        EXPECT_THAT(change("<insert>" + key_of(name, user, key) + "</insert>"),
                    HasSubstr("<rc>0</rc>"));
    }

    static std::string refusal_of(const std::string &key)
    {
        return change("<insert>" + key_of("other", "root", key) + "</insert>");
    }

    static unsigned int mode_of(const char *path)
    {
        struct stat status = {};
        EXPECT_EQ(lstat(path, &status), 0);
        return status.st_mode;
    }
};

TEST_F(LoginKeys, AreTheLinesOfTheUsersFile)
{
    configure(key_of("desk", "root", desk_key) + key_of("lap", "root", rsa));
    boot();

    EXPECT_EQ(read_file(file), mark + desk_key + "\n" + rsa + "\n");
    EXPECT_EQ(mode_of(file), static_cast<unsigned int>(S_IFREG | 0600));
    EXPECT_EQ(mode_of("/tmp/root/.ssh"), static_cast<unsigned int>(S_IFDIR | 0700));
    EXPECT_EQ(value_of("ssh-key", "state"), "applied");
}

TEST_F(LoginKeys, FollowEachChange)
{
    configure(key_of("desk", "root", desk_key));
    boot();

    add("lap", "root", ecdsa);
    EXPECT_EQ(read_file(file), mark + desk_key + "\n" + ecdsa + "\n");
    change("<delete><ssh-key name=\"desk\"/></delete>");
    EXPECT_EQ(read_file(file), mark + ecdsa + "\n");
    change("<delete><ssh-key/></delete>");
    EXPECT_FALSE(vorn::test::Device::exists(file));
}

TEST_F(LoginKeys, GoWithTheirInstancesWhoeverDeletedThemMeanwhile)
{
    configure(key_of("desk", "root", desk_key));
    boot();
    shut_down();
    configure("");

    boot();

    EXPECT_FALSE(exists(file));
}

TEST_F(LoginKeys, LeaveAFileAloneThatIsNoneOfTheirs)
{
    shell("mkdir -m 700 /tmp/root/.ssh");
    write_file(file, "by hand\n");
    configure("");

    boot();
    change("<insert>" + key_of("k", "anna", desk_key) + "</insert>");

    EXPECT_EQ(read_file(file), "by hand\n");
}

TEST_F(LoginKeys, ReplaceWhatSomebodyAddedWithTheNextChangeOfAnything)
{
    configure(key_of("desk", "root", desk_key));
    boot();
    shell("echo 'ssh-ed25519 mine' >>" + std::string(file) + " && chmod 644 " + file);

    change("<update><ssh><port>23</port></ssh></update>");

    EXPECT_EQ(read_file(file), mark + desk_key + "\n");
    EXPECT_EQ(mode_of(file), static_cast<unsigned int>(S_IFREG | 0600));
}

TEST_F(LoginKeys, LeaveAFileAsItIsThatHasThemAlready)
{
    configure(key_of("desk", "root", desk_key));
    boot();
    const std::string number = shell("stat -c %i " + std::string(file));

    change("<update><ssh><port>23</port></ssh></update>");

    EXPECT_EQ(shell("stat -c %i " + std::string(file)), number);
}

TEST_F(LoginKeys, AreNotWrittenThroughALinkInTheirPlace)
{
    shell("mkdir -m 700 /tmp/root/.ssh /tmp/other");
    write_file("/tmp/other/victim", "as it was");
    shell("ln -s /tmp/other/victim " + std::string(file));
    shell("ln -s /tmp/other/victim " + std::string(file) + ".vorn-new");
    configure(key_of("desk", "root", desk_key));

    boot();

    EXPECT_EQ(read_file("/tmp/other/victim"), "as it was");
    EXPECT_EQ(read_file(file), mark + desk_key + "\n");
    EXPECT_EQ(mode_of(file), static_cast<unsigned int>(S_IFREG | 0600));
}

TEST_F(LoginKeys, AreNotWrittenThroughALinkInPlaceOfTheirFolder)
{
    shell("mkdir -m 700 /tmp/other && ln -s /tmp/other /tmp/root/.ssh");
    configure(key_of("desk", "root", desk_key));

    boot();

    EXPECT_EQ(shell("ls -A /tmp/other"), "");
    EXPECT_EQ(value_of("ssh-key", "state"), "failed: /tmp/root: Not a directory");
    shell("rm /tmp/root/.ssh");
    change("<update><ssh><port>23</port></ssh></update>");
    EXPECT_EQ(value_of("ssh-key", "state"), "applied");
}

TEST_F(LoginKeys, WaitForNobodyAtAFifo)
{
    shell("mkdir -m 700 /tmp/root/.ssh && mkfifo " + std::string(file));
    configure(key_of("desk", "root", desk_key));

    boot();

    EXPECT_EQ(read_file(file), mark + desk_key + "\n");
}

TEST_F(LoginKeys, SayWhenSomethingIsInTheirPlace)
{
    shell("mkdir -p " + std::string(file));
    configure(key_of("desk", "root", desk_key));

    boot();

    EXPECT_EQ(value_of("ssh-key", "state"),
              "failed: /tmp/root/.ssh/authorized_keys: Is a directory");
    EXPECT_EQ(shell("ls -A /tmp/root/.ssh"), "authorized_keys\n");
}

/* A folder of root's is no place for anybody else's keys: he could not have made it. */
TEST_F(LoginKeys, AreNotWrittenWhereAnotherUserLives)
{
    configure(key_of("desk", "anna", desk_key));

    boot();

    EXPECT_EQ(shell("ls -A /tmp/anna"), "");
    EXPECT_EQ(value_of("ssh-key", "state"), "failed: /tmp/anna: Operation not permitted");
}

TEST_F(LoginKeys, WaitForTheirUser)
{
    configure(key_of("desk", "berta", desk_key));
    boot();
    EXPECT_EQ(value_of("ssh-key", "state"), "waiting for the user berta");

    shell("mkdir -m 700 /tmp/berta");
    write_file("/etc/passwd", read_file("/etc/passwd") + "berta:x:0:0::/tmp/berta:/bin/sh\n");
    change("<update><ssh><port>23</port></ssh></update>");

    EXPECT_EQ(value_of("ssh-key", "state"), "applied");
    EXPECT_EQ(read_file("/tmp/berta/.ssh/authorized_keys"), mark + desk_key + "\n");
}

TEST_F(LoginKeys, AreRefusedForServicesOfTheSystem)
{
    configure("");
    boot();

    EXPECT_THAT(change("<insert>" + key_of("k", "mail", desk_key) + "</insert>"),
                HasSubstr("mail is a user of the system"));
    lsql("<lsql><insert>" + key_of("k", "mail", desk_key) + "</insert></lsql>");
    EXPECT_EQ(value_of("ssh-key", "state"), "failed: mail is a user of the system");
    EXPECT_EQ(shell("ls -A /tmp/mail"), "");
}

TEST_F(LoginKeys, AreKeysAndNothingElse)
{
    configure("");
    boot();
    for (const std::string &key : {desk_key, rsa, ecdsa, rsa + " two words"}) {
        add("k", "root", key);
        change("<delete><ssh-key/></delete>");
    }
    const std::string whole = desk_key.substr(0, desk_key.rfind(' '));
    for (const std::string &key :
         {std::string("ssh-ed25519"), std::string("ssh-ed25519 "), std::string("ssh-ed25519 AAAA"),
          "command=\"sh\" " + whole, " " + whole, whole + "&#10;" + rsa, whole + "&#9;x",
          whole.substr(0, whole.size() - 1), whole + "AAAA", whole.substr(0, whole.size() - 4),
          "ssh-rsa" + whole.substr(11), "ssh-dss" + whole.substr(11),
          "ecdsa-sha2-nistp256" + ecdsa.substr(19), whole + " " + std::string(4096, 'x'),
          short_rsa}) {
        EXPECT_THAT(refusal_of(key), HasSubstr("<rc>1</rc>")) << key;
    }
    EXPECT_THAT(refusal_of("-----BEGIN OPENSSH PRIVATE KEY-----"),
                HasSubstr("That is a private key, which nobody else may have."));
}

TEST_F(LoginKeys, AreExplained)
{
    configure(key_of("desk", "root", desk_key));
    boot();
    const auto explained = [](const std::string &operation) {
        return lsql("<explain>" + operation + "</explain>");
    };

    EXPECT_THAT(explained("<insert>" + key_of("lap", "root", rsa) + "</insert>"),
                HasSubstr("/tmp/root/.ssh/authorized_keys is written"));
    EXPECT_THAT(explained("<update><ssh><port>23</port></ssh></update>"),
                Not(HasSubstr("authorized_keys")));
    EXPECT_THAT(explained("<delete><ssh-key/></delete>"),
                HasSubstr("root logs in with no key any more"));
    EXPECT_EQ(read_file(file), mark + desk_key + "\n");
}

} // namespace
