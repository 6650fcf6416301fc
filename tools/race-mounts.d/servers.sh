# shellcheck shell=bash
# SPDX-License-Identifier: MIT
# Part of tools/race-mounts, which sources it: the servers that mounts are
# served by, each on 127.0.0.1 and a free port with a configuration of its
# own under $work: sshd (sshfs, rclone's SFTP), smbd (smbnetfs), Apache's
# WebDAV (davfs2) and s3rver (s3fs).
# $work is set by tools/race-mounts.
# shellcheck disable=SC2154 # the variables named above are set elsewhere

free_port()
{
    local port
    for _ in $(seq 50); do
        port=$((20000 + RANDOM % 30000))
        ss -ltnH "sport = :$port" | grep -q . || { echo "$port"; return 0; }
    done
    return 1
}
# wait_port PORT PID: until something listens there (10 s), while PID lives.
wait_port()
{
    for _ in $(seq 100); do
        ss -ltnH "sport = :$1" | grep -q . && return 0
        kill -0 "$2" 2> /dev/null || return 1
        sleep 0.1
    done
    return 1
}

# An sshd of our own, root in with a key of our own; ssh's options in $work/ssh/config.
sshd_pid=
start_sshd()
{
    local dir=$work/ssh
    [ -z "$sshd_pid" ] || return 0
    # Only /run/sshd is made: /run is there.
    # shellcheck disable=SC2174 # Only /run/sshd is made: /run is there.
    rm -rf "$dir" && mkdir "$dir" && ssh-keygen -q -t ed25519 -N '' -f "$dir/host" && ssh-keygen -q -t ed25519 -N '' -f "$dir/user" &&
        cp "$dir/user.pub" "$dir/authorized_keys" && mkdir -p -m 0755 /run/sshd || return 1
    ssh_port=$(free_port) || return 1
    printf '%s\n' "ListenAddress 127.0.0.1" "Port $ssh_port" "HostKey $dir/host" \
        "AuthorizedKeysFile $dir/authorized_keys" "PermitRootLogin prohibit-password" \
        "PasswordAuthentication no" "KbdInteractiveAuthentication no" "UsePAM no" \
        "StrictModes no" "PidFile none" "MaxStartups 100" "MaxSessions 100" \
        "Subsystem sftp internal-sftp" > "$dir/sshd_config"
    start sshd "$(command -v sshd)" -D -e -f "$dir/sshd_config"
    wait_port "$ssh_port" "$last_pid" || { tail -5 "$work/sshd.log"; return 1; }
    sshd_pid=$last_pid
    printf '[127.0.0.1]:%s %s\n' "$ssh_port" "$(cut -d' ' -f1,2 "$dir/host.pub")" > "$dir/known_hosts"
    printf '%s\n' "Host race" "HostName 127.0.0.1" "Port $ssh_port" "User root" \
        "IdentityFile $dir/user" "IdentitiesOnly yes" "UserKnownHostsFile $dir/known_hosts" \
        "StrictHostKeyChecking yes" "BatchMode yes" > "$dir/config"
}

# smbd of our own on 127.0.0.1:445 (smbnetfs tries only 445 and 139), a
# guest share of one directory written as root.
start_smbd()
{
    local dir=$work/samba
    ss -ltnH "sport = :445" | grep -q . && { echo "    port 445 is taken"; return 1; }
    mkdir -p "$dir"/{share,state,cache,private,lock,pid,ncalrpc} || return 1
    cat > "$dir/smb.conf" << EOF
[global]
  interfaces = 127.0.0.1
  bind interfaces only = yes
  smb ports = 445
  disable netbios = yes
  server role = standalone server
  map to guest = Bad User
  guest account = root
  state directory = $dir/state
  cache directory = $dir/cache
  private dir = $dir/private
  lock directory = $dir/lock
  pid directory = $dir/pid
  ncalrpc dir = $dir/ncalrpc
  log file = $dir/log.%m
  load printers = no
  printing = bsd
  printcap name = /dev/null
  disable spoolss = yes
[share]
  path = $dir/share
  read only = no
  guest ok = yes
  guest only = yes
  force user = root
  create mask = 0644
EOF
    # Its own session: smbd ends its process group as it stops.
    start smbd setsid smbd --foreground --no-process-group --debug-stdout -s "$dir/smb.conf"
    wait_port 445 "$last_pid" || { tail -5 "$work/smbd.log"; return 1; }
}

# Apache with WebDAV on one directory, from a configuration of our own.
start_apache()
{
    local dir=$work/apache mods=/usr/lib/apache2/modules m
    mkdir -p "$dir/dav" "$dir/run" "$dir/lock" && chown www-data: "$dir/dav" "$dir/lock" || return 1
    dav_port=$(free_port) || return 1
    {
        for m in mpm_event authz_core dav dav_fs dav_lock unixd alias; do
            [ -e "$mods/mod_$m.so" ] && echo "LoadModule ${m}_module $mods/mod_$m.so"
        done
        cat << EOF
ServerName 127.0.0.1
ServerRoot $dir
Listen 127.0.0.1:$dav_port
PidFile $dir/run/httpd.pid
ErrorLog $dir/error.log
User www-data
Group www-data
DefaultRuntimeDir $dir/run
DavLockDB $dir/lock/DavLock
Alias /dav $dir/dav
<Directory $dir/dav>
  Dav On
  Require all granted
</Directory>
EOF
    } > "$dir/httpd.conf"
    start apache apache2 -f "$dir/httpd.conf" -DFOREGROUND
    wait_port "$dav_port" "$last_pid" || { cat "$work/apache.log" "$dir/error.log" 2> /dev/null | tail -5; return 1; }
}

# s3rver (npm) on a directory of its own, one bucket.
start_s3rver()
{
    local dir=$work/s3 s3=
    s3=$(command -v s3rver) || {
        npm install --silent --prefix "$work/npm" s3rver > "$work/npm.log" 2>&1 && s3=$work/npm/node_modules/.bin/s3rver
    } || return 1
    mkdir -p "$dir/data" || return 1
    # A port found free may be taken before s3rver binds it: up to three tries.
    for _ in 1 2 3; do
        s3_port=$(free_port) || return 1
        start s3rver "$s3" -d "$dir/data" -a 127.0.0.1 -p "$s3_port" --configure-bucket race
        wait_port "$s3_port" "$last_pid" && break
        grep -E 'Error|EADDR' "$work/s3rver.log" | head -3
        stop "$last_pid"
        last_pid=
    done
    [ -n "$last_pid" ] || return 1
    # Read by measure in tools/race-mounts, which stops s3rver before reading the bucket.
    # shellcheck disable=SC2034 # Read by measure in tools/race-mounts, which stops s3rver before reading the bucket.
    s3_pid=$last_pid
    printf 'S3RVER:S3RVER\n' > "$dir/passwd" && chmod 600 "$dir/passwd"
}
