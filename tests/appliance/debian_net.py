# SPDX-License-Identifier: MIT
"""The systemd tier's boots of the network managers: one disk per manager,
copied from the one image (build-debian.sh installs them all; the kernel
line's tier.net= word chooses the one that runs, see the tier-net
generator), and one disk booted with the card's own name instead of eth0:

  MANAGER first start     the static address answered on tty1; eth0's only
                          IPv4 address is it, one default route via the
                          gateway, the name server holds (and with ifupdown
                          no DHCP client left running); then the manager
                          restarted (systemd-networkd also told to
                          reconfigure eth0): still the same
  MANAGER after a reboot  the same at a later start; then the settings file
                          says IP=DHCP
  MANAGER back to DHCP    the lease's address alone, and no route or name
                          server of the static address's left (the lease on
                          qemu's restricted network has neither); the
                          manager's configuration as installed
  systemd card not eth0   the first start, answered on tty1, names the card
                          and changes nothing: resolv.conf as installed

NetworkManager's road (the Raspberry Pi's) is booted three times, back to
DHCP at the start of a third boot; the other managers' twice, back to DHCP
through a restart of tonewell.service in the second boot, as a reboot after
it proves nothing more than NetworkManager's does.

A road stops at its first boot that failed. chains() gives each road's
boots as one job, on a disk copied when the job starts and removed when it
ends; run_jobs() runs jobs side by side where the host has the cores, one
after the other on a small one.
"""

import concurrent.futures
import os

from checks import NETWORK_ANSWERS, facts_of, values

# qemu's user network: the gateway (also the name server of the static
# address, as the first start's answers give it) and the address its DHCP
# server leases. On the restricted network the boots run on, qemu's lease
# holds no router and no name server.
STATIC_ADDRESS = NETWORK_ANSWERS[0][1] + "/24"
GATEWAY = NETWORK_ANSWERS[3][1]
LEASE_ADDRESS = "10.0.2.15/24"

# tier.net's word, the name the start gives the manager (and the scenarios
# say) and the manager's unit.
ROADS = (
    ("nm", "NetworkManager", "NetworkManager.service"),
    ("networkd", "systemd-networkd", "systemd-networkd.service"),
    ("dhcpcd", "dhcpcd", "dhcpcd.service"),
    ("ifupdown", "ifupdown with dhclient", "networking.service"),
)
UNITS = {road: unit for road, _, unit in ROADS}
# The road whose return to DHCP is proven across a reboot; the others go
# back to DHCP through a restart of the unit in their second boot.
REBOOTED_TO_DHCP = "nm"
# The road whose later boot has its manager command never return, and the
# bounds tonewell(8) states: 30 s a manager command, 90 s the network stage;
# the start may take a minute more for the rest of its work under TCG.
HANGING_ROAD = "nm"
COMMAND_SECONDS = 30
HANG_BOUND = 90 + 60
# The start's lines: the address handed to the manager, and where the card
# is not eth0.
HANDED_LINE = "eth0 is managed by {}; the static address was handed to it"
REFUSAL_LINE = "no eth0: the card is {}"


def shown(tier, line):
    """Whether one of the last boot's screens of tty1 showed line."""
    return any(line in "".join(rows) for rows in tier.last_screens)


def check_network(tier, s, pairs, address, static=True):
    """What eth0 shows: only `address`; with the static address one default
    route via the gateway and the gateway as the name server (resolv.conf or
    systemd-resolved); with the lease neither, as the lease gives neither."""
    r = tier.results
    facts = facts_of(pairs)
    road = facts.get("net-road", "").split()
    active = facts.get("net-active", "").split()
    ok = r.check(s, "the manager runs, and no other", road[1:] == ["active"] and active == [UNITS.get(road[0])],
                 f"{facts.get('net-road')!r}, active: {active}")
    ok &= r.check(s, f"eth0's only IPv4 address is {address}", facts.get("net-addr") == address,
                  repr(facts.get("net-addr")))
    routes = values(pairs, "net-route")
    dns = facts.get("net-dns", "").split()
    resolved = facts.get("net-resolved", "").split()
    servers = f"resolv.conf {dns}, systemd-resolved {facts.get('net-resolved')!r}"
    if static:
        ok &= r.check(s, f"one default route, via {GATEWAY} on eth0",
                      len(routes) == 1 and routes[0].split()[:5] == ["default", "via", GATEWAY, "dev", "eth0"],
                      repr(routes))
        ok &= r.check(s, f"the name server is {GATEWAY}", dns == [GATEWAY] or GATEWAY in resolved, servers)
    else:
        ok &= r.check(s, "no default route", not routes, repr(routes))
        ok &= r.check(s, f"no name server {GATEWAY} left", GATEWAY not in dns + resolved, servers)
    return ok


def check_hang(tier, s, pairs):
    """A start whose manager commands never return: each is ended at its
    limit, which the console (the unit's journal) says; the start ends
    within the network stage's bound and the minute the rest of a start
    takes at most, the player runs, and tty1's login prompt comes after the
    start's end, within that bound of its beginning."""
    r = tier.results
    facts = facts_of(pairs)
    ended_lines = values(pairs, "hang-journal")
    r.check(s, f"the unit's journal says nmcli was ended after {COMMAND_SECONDS} s",
            any(line.startswith("nmcli ") and f": no end after {COMMAND_SECONDS} s, ended" in line
                for line in ended_lines), f"{ended_lines}")
    began, ended, getty = (facts.get(k, "") for k in ("tonewell-started", "tonewell-ended", "getty-started"))
    if r.check(s, "the start's times are known", began.isdigit() and ended.isdigit() and getty.isdigit(),
               f"{began!r} {ended!r} {getty!r}"):
        took, prompt = (int(ended) - int(began)) / 1e6, (int(getty) - int(began)) / 1e6
        r.check(s, f"the start ended within {HANG_BOUND} s", COMMAND_SECONDS <= took <= HANG_BOUND, f"{took:.1f} s")
        r.check(s, f"tty1's login prompt started after the start's end, within {HANG_BOUND} s of its beginning",
                int(ended) <= int(getty) and prompt <= HANG_BOUND, f"{prompt:.1f} s")
    r.check(s, "the player's unit is active", facts.get("player-unit-active") == "active",
            repr(facts.get("player-unit-active")))


def road_boots(tier, road, name, first_only=False):
    """The three boots of one manager's disk (with `first_only`, the first
    alone); stops at the first that failed."""
    r = tier.results
    chosen = ("--append", f"tier.net={road}")

    s = f"{name} first start"
    found, _ = tier.boot(s, f"{road}-first.log", "net-first", typed=True, options=chosen)
    if not r.check(s, "the agent reported the start", "net-first" in found, f"sections {list(found)}"):
        return
    line = HANDED_LINE.format(name)
    ok = r.check(s, f"tty1 shows '{line}'", shown(tier, line), f"see {road}-first.report")
    ok &= check_network(tier, s, found["net-first"], STATIC_ADDRESS)
    if road == "ifupdown":
        client = facts_of(found["net-first"]).get("net-dhcp-client")
        ok &= r.check(s, "no DHCP client left running", client == "", repr(client))
    tier.check_settings(s)
    s = f"{name} restarted"
    restarted = found.get("net-restarted", [])
    ok &= r.check(s, "the manager's restart succeeds", facts_of(found["net-first"]).get("restart-exit") == "0",
                  repr(facts_of(found["net-first"]).get("restart-exit")))
    if r.check(s, "the agent reported after the restart", bool(restarted), f"sections {list(found)}"):
        ok &= check_network(tier, s, restarted, STATIC_ADDRESS)
    if not ok:
        print(f"NOTE {name}: stopped after the first boot's failure", flush=True)
        return
    if first_only:
        return

    s = f"{name} after a reboot"
    rebooted = road == REBOOTED_TO_DHCP
    # NetworkManager's later boot also has nmcli never return: the address
    # holds from the profile NetworkManager applies itself.
    hangs = ("--append", "tier.hang=nmcli") if road == HANGING_ROAD else ()
    found, _ = tier.boot(s, f"{road}-later.log", "net-later" if rebooted else "net-later-dhcp",
                         options=chosen + hangs)
    pairs = found.get("net-later", [])
    ok = r.check(s, "the agent reported the start", bool(pairs), f"sections {list(found)}")
    ok = ok and check_network(tier, s, pairs, STATIC_ADDRESS)
    if hangs:
        check_hang(tier, f"{name} with nmcli never returning", pairs)
    ok &= r.check(s, "the settings file now says IP=DHCP", facts_of(pairs).get("dhcp-written") == "0",
                  repr(facts_of(pairs).get("dhcp-written")))
    if not ok:
        print(f"NOTE {name}: stopped after the second boot's failure", flush=True)
        return

    s = f"{name} back to DHCP"
    if rebooted:
        found, _ = tier.boot(s, f"{road}-dhcp.log", "net-dhcp", options=chosen)
    else:
        restart = facts_of(pairs).get("tonewell-restart-exit")
        r.check(s, "systemctl restart tonewell.service succeeds", restart == "0", repr(restart))
    pairs = found.get("net-dhcp", [])
    if not r.check(s, "the agent reported the start", bool(pairs), f"sections {list(found)}"):
        return
    check_network(tier, s, pairs, LEASE_ADDRESS, static=False)
    facts = facts_of(pairs)
    changed = [v for k, v in pairs if k == "config-changed"]
    r.check(s, f"{facts.get('config-checked', '?')} is as installed", "config-checked" in facts and not changed,
            f"changed: {changed}")


def refusal_boot(tier):
    """The first start on a machine whose card keeps the kernel's name."""
    r = tier.results
    s = "systemd card not eth0"
    found, _ = tier.boot(s, "card-name.log", "net-refuse", typed=True, options=("--kernel-names",))
    pairs = found.get("net-refuse", [])
    if not r.check(s, "the agent reported the start", bool(pairs), f"sections {list(found)}"):
        return
    facts = facts_of(pairs)
    cards = values(pairs, "net-card")
    if r.check(s, "the one card is not named eth0", len(cards) == 1 and cards[0] != "eth0", repr(cards)):
        line = REFUSAL_LINE.format(cards[0])
        r.check(s, f"tty1 shows '{line} ...'", shown(tier, line), "see card-name.report")
    r.check(s, "/etc/resolv.conf is as installed",
            facts.get("resolv-now") == facts.get("resolv-installed") and facts.get("resolv-now"),
            f"{facts.get('resolv-now')!r}, installed {facts.get('resolv-installed')!r}")
    tier.check_settings(s)


def on_own_disk(make_tier, folder, boots):
    """A job: boots(tier) on a copy of the image's disk in folder, made when
    the job starts and removed when it ends (the logs stay); returns the
    boots' timings."""
    def job():
        tier = make_tier(folder)
        try:
            boots(tier)
        finally:
            os.remove(tier.disk)
        return tier.timings
    return job


def chains(make_tier, work, small=False):
    """(name, job) for each road and the refusal boot; make_tier(folder)
    gives a tier with its own disk in that folder. With `small`, each road's
    first start alone, and no NetworkManager road (the arm64 tier's)."""
    jobs = [(name, on_own_disk(make_tier, os.path.join(work, f"net-{road}"),
                               lambda tier, road=road, name=name: road_boots(tier, road, name, small)))
            for road, name, _ in ROADS if not (small and road == "nm")]
    jobs.append(("card not eth0", on_own_disk(make_tier, os.path.join(work, "net-card-name"), refusal_boot)))
    return jobs


def parallel_jobs(count):
    """How many jobs run side by side: TONEWELL_DEBIAN_JOBS, or one for
    each two of the CPUs this process may use, at least two. A boot waits
    much of its time, so two jobs on two CPUs took half the time of one
    after the other."""
    given = os.environ.get("TONEWELL_DEBIAN_JOBS", "")
    if given.isdigit() and int(given) > 0:
        return min(count, int(given))
    cpus = len(os.sched_getaffinity(0))
    return min(count, max(2, cpus // 2))


def run_jobs(jobs, results):
    """Runs (name, job) jobs in order, side by side where there are the
    cores; returns their timings, in order. A job that raised is one
    failure."""
    def guarded(name, job):
        try:
            return job()
        except Exception as e:  # noqa: BLE001 - reported as a failure
            results.check(name, "ran to its end", False, f"{type(e).__name__}: {e}")
            return []

    with concurrent.futures.ThreadPoolExecutor(max_workers=parallel_jobs(len(jobs))) as pool:
        futures = [pool.submit(guarded, name, job) for name, job in jobs]
        return [t for future in futures for t in future.result()]
