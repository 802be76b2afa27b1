# Sourced: starts a PostgreSQL 15 server in a temporary folder on a free loopback port
# (trust authentication, 127.0.0.1 only) and exports KV_TEST_PG=host:port:user for the tests.

pg_throwaway_start() {
  local bindir
  bindir=$(ls -d /usr/lib/postgresql/15/bin 2>/dev/null || pg_config --bindir)
  PG_TMP=$(mktemp -d /tmp/kv-pg.XXXXXX)
  local port
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  local runas=()
  if [ "$(id -u)" -eq 0 ]; then
    chown postgres "$PG_TMP"
    runas=(runuser -u postgres --)
  fi
  PG_RUNAS=("${runas[@]}")
  PG_BINDIR=$bindir
  "${runas[@]}" "$bindir/initdb" -D "$PG_TMP/data" -A trust -U postgres -E UTF8 --locale=C >"$PG_TMP/initdb.log" 2>&1 \
    || { cat "$PG_TMP/initdb.log"; return 1; }
  "${runas[@]}" "$bindir/pg_ctl" -D "$PG_TMP/data" -l "$PG_TMP/server.log" -w \
    -o "-k $PG_TMP -p $port -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=200" start >/dev/null \
    || { cat "$PG_TMP/server.log"; return 1; }
  export KV_TEST_PG="127.0.0.1:$port:postgres"
  echo "PostgreSQL for tests on 127.0.0.1:$port"
}

pg_throwaway_stop() {
  [ -n "${PG_TMP:-}" ] || return 0
  "${PG_RUNAS[@]}" "$PG_BINDIR/pg_ctl" -D "$PG_TMP/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$PG_TMP"
  PG_TMP=
}
