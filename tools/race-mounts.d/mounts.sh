# shellcheck shell=bash
# SPDX-License-Identifier: MIT
# Part of tools/race-mounts, which sources it: one group of functions per
# mount. mount_NAME MOUNTPOINT makes it; storage_NAME DIR, after its
# unmount, makes what its storage holds readable at DIR; settle_NAME, where
# it exists, stores the pairs' files before the runs.
# $work is set by tools/race-mounts; $ssh_port, $dav_port, $s3_port by the
# servers and $loop by attach_loop.
# shellcheck disable=SC2154 # the variables named above are set elsewhere

rclone_mount()
{
    : > "$work/rclone.conf"
    serve "$1" "rclone-$(basename "$1")" rclone mount "$2" "$1" --config "$work/rclone.conf" \
        --cache-dir "$work/rclone-cache-$(basename "$1")" "${@:3}"
}
mount_rclone-off() { mkdir "$work/src" && rclone_mount "$1" ":local:$work/src" --vfs-cache-mode off; }
mount_rclone-writes() { mkdir "$work/src" && rclone_mount "$1" ":local:$work/src" --vfs-cache-mode writes --vfs-write-back 0s; }
mount_rclone-full() { mkdir "$work/src" && rclone_mount "$1" ":local:$work/src" --vfs-cache-mode full --vfs-write-back 0s; }
mount_rclone-sftp()
{
    start_sshd && mkdir "$work/src" || return 1
    rclone_mount "$1" ":sftp,host=127.0.0.1,port=$ssh_port,user=root:$work/src" \
        --sftp-key-file "$work/ssh/user" --sftp-known-hosts-file "$work/ssh/known_hosts" --vfs-cache-mode off
}
storage_source() { ln -s "$work/src" "$1"; }
storage_rclone-off() { storage_source "$1"; }
storage_rclone-writes() { storage_source "$1"; }
storage_rclone-full() { storage_source "$1"; }
storage_rclone-sftp() { storage_source "$1"; }

# archivemount writes at its unmount; entries made and renamed within one
# mount are written under their old names, so the pairs' files are stored
# (unmount, mount again) before the runs. It reads zip, and writes tar.
mount_archive-tar() { tar -cf "$work/archive" -T /dev/null && serve "$1" archivemount archivemount -f -o nobackup "$work/archive" "$1"; }
mount_archive-zip()
{
    python3 -c 'import zipfile, sys; zipfile.ZipFile(sys.argv[1], "w").writestr("keep", "")' "$work/archive" &&
        serve "$1" archivemount archivemount -f -o nobackup "$work/archive" "$1"
}
settle_archive() { unmount "$1" && serve "$1" archivemount archivemount -f -o nobackup "$work/archive" "$1"; }
settle_archive-tar() { settle_archive "$1"; }
settle_archive-zip() { settle_archive "$1"; }
storage_archive() { mkdir "$1" && bsdtar -xf "$work/archive" -C "$1" 2> /dev/null; }
storage_archive-tar() { storage_archive "$1"; }
storage_archive-zip() { storage_archive "$1"; }

mount_smbnetfs()
{
    start_smbd || return 1
    mkdir -p "$work/home/.smb" || return 1
    printf '%s\n' '[global]' '  client min protocol = SMB2' '  workgroup = WORKGROUP' > "$work/home/.smb/smb.conf"
    printf '%s\n' 'auth "guest" ""' 'show_hidden_hosts "true"' > "$work/home/.smb/smbnetfs.conf"
    chmod 600 "$work/home/.smb/smbnetfs.conf"
    HOME=$work/home serve "$1" smbnetfs smbnetfs -f "$1" || return 1
    # smbnetfs shows hosts by name; the share is reached through its path.
    mkdir -p "$work/smbview"
    ls "$1/127.0.0.1/share" > /dev/null 2>&1 || { echo "    $1/127.0.0.1/share unreachable"; return 1; }
    # Read by measure in tools/race-mounts.
    # shellcheck disable=SC2034 # Read by measure in tools/race-mounts.
    subdir=127.0.0.1/share
}
storage_smbnetfs() { ln -s "$work/samba/share" "$1"; }

# davfs2 forks; its pid is in its own pid file. Its cache and
# configuration are ours; no locks of its own kept across runs.
mount_davfs2()
{
    local dir=$work/davfs2 url pid
    start_apache || return 1
    url=http://127.0.0.1:$dav_port/dav/
    # mount.davfs runs as the user davfs2, who must reach its cache.
    chmod 711 "$work" "$work/mnt" || return 1
    mkdir -p "$dir/cache" && chown root:davfs2 "$dir/cache" && chmod 775 "$dir/cache" || return 1
    printf '%s\n' "cache_dir $dir/cache" "secrets $dir/secrets" "delay_upload 0" "use_locks 1" > "$dir/davfs2.conf"
    printf '%s race race\n' "$url" > "$dir/secrets" && chmod 600 "$dir/secrets" || return 1
    mkdir -p "$1" || return 1
    mount -t davfs "$url" "$1" -o "conf=$dir/davfs2.conf" < /dev/null > "$work/davfs2.log" 2>&1 ||
        { tail -5 "$work/davfs2.log"; return 1; }
    mounts+=("$1")
    # Read by unmount (daemons.sh).
    # shellcheck disable=SC2034 # Read by unmount (daemons.sh).
    pid=$(cat "/var/run/mount.davfs/$(echo "${1#/}" | tr / -).pid" 2> /dev/null) && daemons+=("$pid") &&
        daemon_of[$1]=$pid
}
storage_davfs2() { ln -s "$work/apache/dav" "$1"; }

mount_s3fs()
{
    start_s3rver || return 1
    serve "$1" s3fs s3fs race "$1" -f -o "url=http://127.0.0.1:$s3_port" -o use_path_request_style \
        -o "passwd_file=$work/s3/passwd" -o "use_cache=$work/s3/cache" -o "tmpdir=$work/s3"
}
# s3rver keeps an object KEY as KEY._S3rver_object beside its metadata; a
# directory object (KEY/) as a directory.
storage_s3fs()
{
    local object name
    mkdir "$1" || return 1
    # s3rver writes its files as requests end: let it finish, then stop it.
    sleep 1
    (cd "$work/s3/data/race" && find . -name '*._S3rver_object') | while read -r object; do
        name=${object%._S3rver_object}
        [[ $name == */ ]] && continue
        mkdir -p "$1/$(dirname "$name")" && cp -P "$work/s3/data/race/$object" "$1/$name"
    done
}

mount_cryfs()
{
    mkdir -p "$work/crypt" || return 1
    # $0 and $1 are the inner shell's, its arguments.
    # shellcheck disable=SC2016 # $0 and $1 are the inner shell's, its arguments.
    CRYFS_FRONTEND=noninteractive CRYFS_NO_UPDATE_CHECK=true serve "$1" cryfs sh -c \
        'echo race | exec cryfs -f --cipher aes-256-gcm "$0" "$1"' "$work/crypt" "$1"
}
storage_cryfs()
{
    # $0 and $1 are the inner shell's, its arguments.
    # shellcheck disable=SC2016 # $0 and $1 are the inner shell's, its arguments.
    CRYFS_FRONTEND=noninteractive CRYFS_NO_UPDATE_CHECK=true serve "$1" cryfs-read sh -c \
        'echo race | exec cryfs -f "$0" "$1"' "$work/crypt" "$1"
}

mount_sshfs() { start_sshd && mkdir "$work/src" && serve "$1" sshfs sshfs -f -F "$work/ssh/config" "race:$work/src" "$1"; }
mount_sshfs-nocache()
{
    start_sshd && mkdir "$work/src" && serve "$1" sshfs sshfs -f -o cache=no -F "$work/ssh/config" "race:$work/src" "$1"
}
storage_sshfs() { storage_source "$1"; }
storage_sshfs-nocache() { storage_source "$1"; }

mount_bindfs() { mkdir "$work/src" && serve "$1" bindfs bindfs -f "$work/src" "$1"; }
storage_bindfs() { storage_source "$1"; }
mount_mergerfs() { mkdir -p "$work/src" && serve "$1" mergerfs mergerfs -f -o cache.files=off "$work/src" "$1"; }
storage_mergerfs() { storage_source "$1"; }
mount_unionfs() { mkdir -p "$work/src" "$work/ro" && serve "$1" unionfs unionfs -f -o cow "$work/src=RW:$work/ro=RO" "$1"; }
storage_unionfs() { storage_source "$1"; }

mount_encfs()
{
    mkdir -p "$work/crypt" || return 1
    serve "$1" encfs encfs -f --standard --extpass="echo race" "$work/crypt" "$1"
}
storage_encfs() { serve "$1" encfs-read encfs -f --extpass="echo race" "$work/crypt" "$1"; }
mount_securefs()
{
    mkdir -p "$work/crypt" && securefs create --pass race "$work/crypt" > "$work/securefs-create.log" 2>&1 || return 1
    serve "$1" securefs securefs mount --pass race "$work/crypt" "$1"
}
storage_securefs() { serve "$1" securefs-read securefs mount --pass race "$work/crypt" "$1"; }
mount_gocryptfs()
{
    mkdir -p "$work/crypt" && gocryptfs -q -init -extpass "echo race" "$work/crypt" > /dev/null 2>&1 || return 1
    serve "$1" gocryptfs gocryptfs -f -q -extpass "echo race" "$work/crypt" "$1"
}
storage_gocryptfs() { serve "$1" gocryptfs-read gocryptfs -f -q -extpass "echo race" "$work/crypt" "$1"; }

mount_ntfs()
{
    truncate -s 256M "$work/image" && mkntfs -F -Q "$work/image" > /dev/null 2>&1 || return 1
    serve "$1" ntfs-3g ntfs-3g -o no_detach "$work/image" "$1"
}
storage_ntfs() { serve "$1" ntfs-read ntfs-3g -o no_detach,ro "$work/image" "$1"; }
mount_ntfs-device()
{
    truncate -s 256M "$work/image" && mkntfs -F -Q "$work/image" > /dev/null 2>&1 || return 1
    attach_loop "$work/image" && image_loop=$loop || return 1
    serve "$1" ntfs-3g ntfs-3g -o no_detach "$loop" "$1"
}
storage_ntfs-device() { serve "$1" ntfs-read ntfs-3g -o no_detach,ro "$image_loop" "$1"; }
mount_exfat()
{
    truncate -s 256M "$work/image" && mkfs.exfat "$work/image" > /dev/null 2>&1 || return 1
    attach_loop "$work/image" && image_loop=$loop || return 1
    serve "$1" exfat mount.exfat-fuse -d "$loop" "$1"
}
storage_exfat() { serve "$1" exfat-read mount.exfat-fuse -d -o ro "$image_loop" "$1"; }
mount_fuse-zip() { serve "$1" fuse-zip fuse-zip -f "$work/archive.zip" "$1"; }
storage_fuse-zip() { mkdir "$1" && { [ ! -e "$work/archive.zip" ] || unzip -q "$work/archive.zip" -d "$1"; }; }
mount_fusefat()
{
    truncate -s 64M "$work/image" && mkfs.fat "$work/image" > /dev/null || return 1
    serve "$1" fusefat fusefat -f -o rw+ "$work/image" "$1"
}
# mcopy fails on an image that holds nothing ('::*' matches no file): then
# an empty directory is what it holds.
storage_fusefat() { mkdir "$1" && MTOOLS_SKIP_CHECK=1 mcopy -s -n -i "$work/image" '::*' "$1/" 2> /dev/null || [ -z "$(ls -A "$1")" ]; }

# fuse-overlayfs over a lower layer that holds a directory (for --facts).
mount_fuse-overlayfs()
{
    mkdir -p "$work/lower/facts/L000a" "$work/upper" "$work/ovl-work" && echo lower > "$work/lower/facts/L000a/f" &&
        mkdir -p "$work/lower/facts/L000b" && echo lower-b > "$work/lower/facts/L000b/f" || return 1
    serve "$1" fuse-overlayfs fuse-overlayfs -f -o "lowerdir=$work/lower,upperdir=$work/upper,workdir=$work/ovl-work" "$1"
}
storage_fuse-overlayfs()
{
    serve "$1" fuse-overlayfs-read fuse-overlayfs -f -o "lowerdir=$work/upper:$work/lower" "$1"
}
