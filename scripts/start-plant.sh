#!/usr/bin/env bash
# Starts a local plant for a development layout, when PostgreSQL 15 and Mosquitto are
# installed: a PostgreSQL server and a Mosquitto broker on free loopback ports, their
# files in FOLDER/plant, and a [Plant] section in the layout's config.ini naming them.
# Usage: start-plant.sh FOLDER
# Prints the two process ids ("PG_PID BROKER_PID"); prints nothing and changes nothing
# when either server is not installed. PostgreSQL refuses to run as root: as root its
# folder belongs to the user "nobody" and it runs as that user.
set -euo pipefail
folder=$(cd "$1" && pwd)
pg_bin=${TOLVAR_PG_BIN:-/usr/lib/postgresql/15/bin}
broker=$(command -v mosquitto || echo /usr/sbin/mosquitto)
[ -x "$pg_bin/initdb" ] && [ -x "$broker" ] || exit 0
plant="$folder/plant"
mkdir -p "$plant"
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
as_server() { if [ "$(id -u)" = 0 ]; then runuser -u nobody -- "$@"; else "$@"; fi; }
password=demo-station
if [ ! -d "$plant/data" ]; then
  [ "$(id -u)" != 0 ] || chown nobody "$plant"
  # The demo's administrator comes in through the folder's socket; the station over TCP,
  # with its password, as at a plant.
  as_server "$pg_bin/initdb" -D "$plant/data" -U postgres --auth-local=trust \
    --auth-host=scram-sha-256 -E UTF8 --locale=C --no-sync > "$plant/initdb.log" 2>&1
  fresh=1
fi
pg_port=$(free_port)
as_server "$pg_bin/pg_ctl" -D "$plant/data" -l "$plant/postgresql.log" -w \
  -o "-p $pg_port -c listen_addresses=127.0.0.1 -c unix_socket_directories=$plant" start > /dev/null
if [ -n "${fresh:-}" ]; then
  "$pg_bin/psql" -h "$plant" -p "$pg_port" -U postgres -q \
    -c "CREATE ROLE station LOGIN PASSWORD '$password'" -c "CREATE DATABASE plant OWNER station"
fi
pg_pid=$(head -n 1 "$plant/data/postmaster.pid")
broker_port=$(free_port)
{
  echo "listener $broker_port 127.0.0.1"
  echo "allow_anonymous true"
  [ "$(id -u)" != 0 ] || echo "user root"
} > "$plant/mosquitto.conf"
setsid "$broker" -c "$plant/mosquitto.conf" > "$plant/mosquitto.log" 2>&1 < /dev/null &
broker_pid=$!
# The station's password, readable by its owner only.
umask 077
echo "$password" > "$plant/station-password"
ini="$folder/_internal/config/config.ini"
# Any earlier [Plant] section goes; the new one names today's ports.
awk '/^\[/{skip = ($0 == "[Plant]")} !skip' "$ini" > "$ini.new" && mv "$ini.new" "$ini"
cat >> "$ini" <<INI
[Plant]
database = postgresql://station@127.0.0.1:$pg_port/plant
mqtt = mqtt://127.0.0.1:$broker_port
password_file = $plant/station-password

INI
cat >&2 <<TEXT
Plant database: psql -h $plant -p $pg_port -U postgres plant -c 'SELECT * FROM runs ORDER BY ended DESC LIMIT 10'
Live state:     mosquitto_sub -h 127.0.0.1 -p $broker_port -t 'tolvar/#' -v
TEXT
echo "$pg_pid $broker_pid"
