#!/usr/bin/env bash
# A PostgreSQL server on this machine for the database tests, holding the demo
# shop. Installs Debian's postgresql when missing, keeps a cluster of its own
# ("relata", listening on the loopback address and the local socket only),
# creates a role for the calling user and the database relata_demo, loads the
# demo shop into it, and prints an aliases.ini that points LOJASYS at it.
# The role may create databases: tests that need a shop of their own make
# one beside the demo shop and drop it afterwards.
# Running it again reloads the shop and changes nothing else.
#
#   scripts/postgres.sh         set up and start (prints the aliases.ini)
#   scripts/postgres.sh stop    stop the server
#
# RELATA_PG_PORT (default 5439) and RELATA_PG_STATE (default build/postgres,
# where the script and aliases.ini are written) change the defaults.
# No password exists anywhere: the role logs in through the local socket with
# peer authentication, as the user it is named after.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
port="${RELATA_PG_PORT:-5439}"
state="${RELATA_PG_STATE:-$root/build/postgres}"
cluster=relata
database=relata_demo
socket_dir=/var/run/postgresql
role="$(id -un)"

say() { echo "postgres: $*" >&2; }
fail() { say "$*"; exit 1; }

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
  as_postgres=(runuser -u postgres --)
elif command -v sudo >/dev/null; then
  as_root=(sudo)
  as_postgres=(sudo -u postgres)
else
  fail "needs root or sudo to install and start the server"
fi

cluster_line() { pg_lsclusters -h 2>/dev/null | awk -v c="$cluster" '$2 == c'; }

if [ "${1:-}" = stop ]; then
  line="$(cluster_line || true)"
  [ -n "$line" ] || { say "no cluster '$cluster'"; exit 0; }
  read -r version _ _ status _ <<<"$line"
  if [ "$status" = online ]; then
    "${as_root[@]}" pg_ctlcluster "$version" "$cluster" stop
  fi
  say "stopped"
  exit 0
fi
[ -z "${1:-}" ] || fail "usage: scripts/postgres.sh [stop]"

# 1. the server software
if ! dpkg-query -W -f='${Status}' postgresql 2>/dev/null | grep -q 'install ok installed'; then
  say "installing postgresql"
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends postgresql
fi

# 2. our own cluster, so that a server the machine already runs stays untouched
if [ -z "$(cluster_line)" ]; then
  version="$(ls /usr/lib/postgresql | sort -V | tail -n 1)"
  [ -n "$version" ] || fail "no PostgreSQL server found under /usr/lib/postgresql"
  say "creating cluster $version/$cluster on port $port"
  "${as_root[@]}" pg_createcluster "$version" "$cluster" --port "$port" --encoding UTF8 --locale C.UTF-8 \
    --start-conf manual -- --auth-local=peer --auth-host=scram-sha-256 >/dev/null
fi
read -r version _ port status _ <<<"$(cluster_line)"
# loopback and the local socket only
settings="listen_addresses = '127.0.0.1'
unix_socket_directories = '$socket_dir'"
conf="/etc/postgresql/$version/$cluster/conf.d/relata.conf"
if [ "$(cat "$conf" 2>/dev/null)" != "$settings" ]; then
  printf '%s\n' "$settings" | "${as_root[@]}" tee "$conf" >/dev/null
  if [ "$status" = online ]; then
    "${as_root[@]}" pg_ctlcluster "$version" "$cluster" restart
  fi
fi

# 3. running
if [ "$status" != online ]; then
  say "starting cluster $version/$cluster"
  "${as_root[@]}" pg_ctlcluster "$version" "$cluster" start
fi
for _ in $(seq 1 30); do
  pg_isready -q -h "$socket_dir" -p "$port" && break
  sleep 1
done
pg_isready -q -h "$socket_dir" -p "$port" || fail "the server on port $port does not answer"

# 4. role and database; names go in as identifiers through format('%I')
"${as_postgres[@]}" psql -X -q -v ON_ERROR_STOP=1 -h "$socket_dir" -p "$port" -d postgres \
  -v role="$role" -v db="$database" <<'SQL'
select format('create role %I login createdb', :'role')
 where not exists (select 1 from pg_roles where rolname = :'role') \gexec
select format('alter role %I createdb', :'role')
 where exists (select 1 from pg_roles where rolname = :'role' and not rolcreatedb) \gexec
select format('drop database %I with (force)', :'db')
 where exists (select 1 from pg_database where datname = :'db') \gexec
-- byte order, as SQLite compares text, so both list the products alike
select format('create database %I owner %I template template0 encoding %L lc_collate %L lc_ctype %L',
              :'db', :'role', 'UTF8', 'C', 'C') \gexec
SQL

# 5. the demo shop, written by the project's own tool
"$root/scripts/setup.sh"
"$root/scripts/build.sh" normal >/dev/null
mkdir -p "$state"
"$root/build/bin/listaprecos-demoshop" --sql --force "$state/demoshop.sql" >/dev/null
PGOPTIONS='-c client_min_messages=warning' \
  psql -X -q -v ON_ERROR_STOP=1 -h "$socket_dir" -p "$port" -d "$database" -f "$state/demoshop.sql" >/dev/null
say "demo shop loaded into $database"

# 6. the alias
cat >"$state/aliases.ini" <<INI
; the demo shop on the local PostgreSQL server (scripts/postgres.sh)
[LOJASYS]
driver=postgres
host=$socket_dir
port=$port
database=$database
user=$role
INI
say "aliases file: $state/aliases.ini"
cat "$state/aliases.ini"
