// Every mesh: object to world to clip space, with the face's light worked out here.
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;

uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMatrix;
uniform vec3 uSunDirection; // unit vector towards the sun
uniform vec3 uSunColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;

out vec3 vWorld;
out vec2 vUv;
out vec3 vLight;

void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vec3 n = normalize(uNormalMatrix * aNormal);
    float sun = max(dot(n, uSunDirection), 0.0);
    vLight = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5) + uSunColor * sun;
    vWorld = world.xyz;
    vUv = aUv;
    gl_Position = uViewProj * world;
}
